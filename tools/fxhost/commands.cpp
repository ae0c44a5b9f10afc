/*
 * Turns one fxhost command line into an exit status. RunFxhost copies the arguments and hands them
 * to RunCommandLine, which reads the options in front of the command name, picks a row of
 * kCommands, and answers general help and the sample command without loading a module. Otherwise a
 * ModuleHost loads the effect, takes the testing options and goes to ShowVersion, HelpOnSetting or
 * the row's run function. Args is consumed from front to back, so what one step leaves over is
 * what the next one sees.
 */
#include "commands.h"

#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "cmd_common.h"
#include "module_path.h"
#include "param_values.h"

#ifndef FX_DEFAULT_MODULE
// This and FX_MODULE_FOLDER are fallbacks that a build can replace with its own definitions;
// RunCommandLine uses them only when no --module was given.
#define FX_DEFAULT_MODULE "TalmoShimmerbar.so"
#endif
#ifndef FX_MODULE_FOLDER
#define FX_MODULE_FOLDER ""
#endif

namespace {

// Fixed text, not built from kCommands: a command added to the table needs its line here as well,
// and its name in RunCommandLine's message for a missing command.
const char kMainHelp[] =
    "usage: fxhost [--module PATH] COMMAND [options]\n"
    "\n"
    "Renders pictures through the Talmo Shimmerbar lighting effect, standing in for the host\n"
    "application the effect runs in.\n"
    "\n"
    "commands:\n"
    "  render    render a picture or a numbered sequence through the effect\n"
    "  params    list the effect's settings with their units, ranges and defaults\n"
    "            (fxhost params \"Apply Mode\": one setting in full)\n"
    "  sample    write the built-in sample picture (or a blurred, tinted copy for a gel)\n"
    "  options   turn the effect's multiprocessing and MMX options on or off\n"
    "  about     show the effect's about text\n"
    "  info      show the effect's name, version and stored options\n"
    "  banners   save the effect's title banners as pictures\n"
    "  help      this help, a command's help (fxhost help render), where a setting is\n"
    "            described (fxhost help Intensity) or the advanced options (fxhost help advanced)\n"
    "\n"
    "options:\n"
    "  -h, --help      this help\n"
    "  --version       the effect's name and version\n"
    "  --module PATH   the effect module to load (default: the one the build made)\n"
    "\n"
    "Options take their value as '--opt value' or '--opt=value'. Exit status: 0 done, 1 the\n"
    "effect or a file failed, 2 a wrong command line, 128 + N stopped by signal N (130: Ctrl-C).\n";

const char kAdvancedHelp[] =
    "usage: fxhost [--module PATH] [--host-id CODE] [--fail-alloc N] COMMAND [options]\n"
    "\n"
    "Advanced options, for testing the effect as a host would; they go before the command or\n"
    "among its options (fxhost render --fail-alloc 3 --output out.png):\n"
    "  --host-id CODE   the four-character id of the host application fxhost stands in for\n"
    "                   (default FXTC; other hosts do not fold the mask group)\n"
    "  --fail-alloc N   testing aid: the module's Nth allocation fails (memory blocks and its own)\n"
    "\n"
    "What the commands send to the module, in host terms:\n"
    "  about     ABOUT\n"
    "  info      GLOBAL_SETUP; shows the version word, the out flags and the plug-in property list\n"
    "  options   GLOBAL_SETUP, DO_DIALOG with the boxes answered, GLOBAL_SETDOWN; the options are\n"
    "            bits 0 (multiprocessing) and 1 (MMX) of the global data\n"
    "  params    GLOBAL_SETUP, PARAMS_SETUP; --json adds each parameter's flags and ui_flags\n"
    "  render    GLOBAL_SETUP, PARAMS_SETUP, RENDER once per frame, GLOBAL_SETDOWN\n"
    "  banners   the draw event of each banner parameter in an effect-controls window\n";


// One row of the command table; help is printed for "help NAME" and when WantsHelp finds a request
// among the command's own arguments.
struct Command {
    const char* name;
    const char* help;
    int (*run)(ModuleHost&, Args&, std::ostream&, std::ostream&);  // null: needs no module
};

// RunCommandLine sends a row with a null run to CmdSample whatever its name is, so a second
// command that needs no module would need a dispatch of its own there.
const Command kCommands[] = {
    {"about", kAboutHelp, CmdAbout},       {"info", kInfoHelp, CmdInfo},
    {"options", kOptionsHelp, CmdOptions}, {"params", kParamsHelp, CmdParams},
    {"render", kRenderHelp, CmdRender},    {"banners", kBannersHelp, CmdBanners},
    {"sample", kSampleHelp, nullptr},
};

// Matches the whole name exactly, case included. "help" is not in the table, so it gives null here
// and RunCommandLine must test for it first.
const Command* FindCommand(const std::string& name)
{
    for (const Command& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Candidates for the DidYouMean hints; "help" is put in by hand because the table does not hold
// it.
std::vector<std::string> CommandNames()
{
    std::vector<std::string> names = {"help"};
    for (const Command& c : kCommands)
        names.emplace_back(c.name);
    return names;
}

// "fxhost help [COMMAND | advanced | SETTING]". A topic that is no command is left in *setting,
// to be looked up among the effect's settings.
int CmdHelp(Args& args, std::ostream& out, std::ostream& err, std::string* setting)
{
    if (!args.More()) {
        out << kMainHelp;
        return kExitOk;
    }
    const std::string topic = args.Next();
    if (topic == "--help" || topic == "-h") {
        out << kMainHelp;
        return kExitOk;
    }
    if (args.More())
        return Usage(err, "help", "takes one command name, not \"" + args.Peek() + "\" too");
    if (topic == "advanced") {
        out << kAdvancedHelp;
        return kExitOk;
    }
    // Command names are tried before settings, so a setting named like a command gets the
    // command's help.
    const Command* command = FindCommand(topic);
    if (command == nullptr) {
        *setting = topic;
        return kExitOk;
    }
    out << command->help;
    return kExitOk;
}

// "fxhost help SETTING": where the setting is described.
int HelpOnSetting(ModuleHost& host, const std::string& topic, std::ostream& out, std::ostream& err)
{
    // A failed setup returns at once, without the GlobalSetdown that ends the other paths.
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    const int32_t index = FindParamIndex(host.paramPointers, topic);
    std::vector<std::string> names = CommandNames();
    for (const std::string& name : ParamNames(host.paramPointers))
        names.push_back(name);
    const std::string name = index < 0 ? std::string() : host.params[static_cast<size_t>(index)]->name;
    // The effect is set down before the result is judged, so a topic that was found and one that
    // was not both leave it closed.
    host.Call(HostCommand::GlobalSetdown);
    if (index < 0)
        return Usage(err, "help", "no command or setting \"" + topic + "\"" + DidYouMean(topic, names));
    out << "\"" << name << "\" is a setting of the effect: 'fxhost params \"" << name << "\"' describes it\n";
    return kExitOk;
}

int RunCommandLine(Args& args, std::ostream& out, std::ostream& err)
{
    std::string modulePath;  // --module
    TestingOptions testing;
    bool version = false;
    // rfind with position 0 tests only the start of the word. The first word without a leading
    // dash ends the loop and stays in args as the command; options after it are left to that
    // command.
    while (args.More() && args.Peek().rfind("-", 0) == 0) {
        const std::string option = args.Next();
        std::string value;
        if (option == "--help" || option == "-h") {
            out << kMainHelp;
            return kExitOk;
        }
        if (option == "--version") {
            if (!TakesNoValue(args, "", option, err))
                return kExitUsage;
            // Only noted here, so that options after it still count: "--version --module PATH"
            // reports on the module at PATH.
            version = true;
        } else if (option == "--module") {
            if (!OptionValue(args, "", option, &value, err))
                return kExitUsage;
            if (value.empty())
                return Usage(err, "", "--module needs a file name");
            modulePath = value;
        } else if (int status = kExitOk; TakeTestingOption(args, "", option, &testing, err, &status)) {
            if (status != kExitOk)
                return status;
        } else {
            return UnknownOption("", option, {}, err);
        }
    }
    // Stays null for --version and for help on a setting; the choice of what to run below relies
    // on those two being tested before command is used.
    const Command* command = nullptr;
    std::string helpSetting;
    if (!version) {
        if (!args.More())
            return Usage(err, "", "a command is needed (render, params, sample, options, about, info, banners)");
        const std::string name = args.Next();
        if (name == "help") {
            // An empty helpSetting means CmdHelp has already printed its answer. A filled one
            // falls through to the module loading, since only the effect knows its settings.
            if (const int status = CmdHelp(args, out, err, &helpSetting); status != kExitOk || helpSetting.empty())
                return status;
        } else if (command = FindCommand(name); command == nullptr) {
            return Usage(err, "", "unknown command \"" + name + "\"" + DidYouMean(name, CommandNames()));
        } else if (WantsHelp(args)) {
            // Tested before run, so that sample answers a request for help as well, and no command
            // needs a loadable module to show its help.
            out << command->help;
            return kExitOk;
        } else if (command->run == nullptr) {
            return CmdSample(args, out, err);
        }
    } else if (args.More()) {
        return Usage(err, "", "--version takes no command");
    }
    std::vector<std::string> places;
    // With --module the search is skipped and places stays empty, which also keeps the hint about
    // other places from being printed.
    if (modulePath.empty()) {
        places = ModulePlaces(ProgramPath(), FX_MODULE_FOLDER, FX_DEFAULT_MODULE);
        modulePath = FirstModuleFound(places);
    }
    ModuleHost host;
    std::string error;
    if (!host.Load(modulePath, &error)) {
        err << "fxhost: " << error << "\n";
        // The error above already names the last place, so only the earlier ones are listed: with
        // places A, B and C and a failure at C, the hint reads "no module at A or B either".
        if (places.size() > 1 && modulePath == places.back())
            err << "fxhost: no module at " << places[0] << (places.size() > 2 ? " or " + places[1] : "")
                << " either; --module PATH names one\n";
        return kExitModuleError;
    }
    // Comes after Load, which is what fills in host.system.
    if (const int status = ApplyTestingOptions(host, testing, "", err); status != kExitOk)
        return status;
    // The order matters: command is null in the first two cases and is dereferenced only in the
    // last.
    const int status = version               ? ShowVersion(host, out, err)
                       : !helpSetting.empty() ? HelpOnSetting(host, helpSetting, out, err)
                                              : command->run(host, args, out, err);
    // Load leaves system null for a module that lends no table, or one smaller than this program
    // expects.
    if (host.system != nullptr)
        host.system->failAllocation(0);
    return status;
}

}  // namespace

int RunFxhost(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    // Filled inside the try block, because copying the arguments can itself run out of memory;
    // argv[0], the program's name, is skipped.
    Args args;
    try {
        for (int i = 1; i < argc; ++i)
            args.items.emplace_back(argv[i]);
        return RunCommandLine(args, out, err);
    } catch (const std::bad_alloc&) {
        // Whatever was being made, nothing partial was written: files are renamed into place whole.
        err << "fxhost: out of memory\n";
        return kExitModuleError;
    } catch (const std::system_error& e) {
        // A thread that cannot be started: short of memory, or of what the system lends.
        const bool memory = e.code() == std::errc::not_enough_memory ||
                            e.code() == std::errc::resource_unavailable_try_again;
        // Both memory codes give the same words as bad_alloc; any other code prints the system's
        // own text.
        err << "fxhost: " << (memory ? std::string("out of memory") : e.what()) << "\n";
        return kExitModuleError;
    }
}

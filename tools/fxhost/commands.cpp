/*
 * Turns a command line into calls on a loaded effect module and reports the outcome as text, PNG
 * files and an exit status. RunFxhost copies argv into an Args cursor, RunCommandLine takes the
 * options before the command name, and the command's own function takes the rest from the same
 * cursor. Help and the sample picture are served before a module is loaded; the other commands
 * work through one ModuleHost, where a successful global setup has to be followed by a global
 * setdown. Results go to out and complaints to err, and the status constants travel back as plain
 * return values.
 */
#include "commands.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <io.h>
// The Windows name is mapped once, so CmdRender can ask about standard error with the same call on
// both platforms.
#define isatty _isatty
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>


#include "module_host.h"
#include "param_values.h"
#include "png_io.h"
#include "progress.h"
#include "sample_picture.h"
#include "sequence.h"
#include "settings/settings_store.h"
#include "settings_registry.h"
#ifndef _WIN32
#include "replace_file.h"
#endif

#ifndef FX_DEFAULT_MODULE
// A fallback for builds that do not define the macro themselves; --module replaces either at run
// time.
#define FX_DEFAULT_MODULE "TalmoShimmerbar.so"
#endif

namespace {

// Zero doubles as "carry on" in the helpers that return a status: their callers compare with
// kExitOk and return anything else at once.
constexpr int kExitOk = 0;
constexpr int kExitModuleError = 1;
constexpr int kExitUsage = 2;

// 128 + the signal that stopped the run (130 for Ctrl-C).
int InterruptedStatus()
{
    // Loaded once, so the test and the sum use the same value even if a signal arrives between
    // them. Signal 15 gives 143; with none recorded the result is 130.
    const int signal = g_hostStopRequested.load();
    return 128 + (signal > 0 ? signal : 2);
}

// Options dialog (resource 200) controls.
constexpr uint16_t kOptionsDialog = 200;
// The box ids are the keys of the answer that CmdOptions builds; only the boxes named on the
// command line are sent to the dialog.
constexpr int32_t kMultiprocessingBox = 101;
constexpr int32_t kMmxBox = 102;

const char kMainHelp[] =
    "usage: fxhost [--module PATH] COMMAND [options]\n"
    "\n"
    "Renders pictures through the Talmo Shimmerbar lighting effect, standing in for the host\n"
    "application the effect runs in.\n"
    "\n"
    "commands:\n"
    "  render    render a picture or a numbered sequence through the effect\n"
    "  params    list the effect's settings with their units, ranges and defaults\n"
    "  sample    write the built-in sample picture (or a blurred, tinted copy for a gel)\n"
    "  options   turn the effect's multiprocessing and MMX options on or off\n"
    "  about     show the effect's about text\n"
    "  info      show the effect's name, version and stored options\n"
    "  banners   save the effect's title banners as pictures\n"
    "  help      this help, a command's help (fxhost help render) or the advanced options\n"
    "            (fxhost help advanced)\n"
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

const char kAboutHelp[] = "usage: fxhost about\n\nShows the effect's about text.\n";
const char kInfoHelp[] =
    "usage: fxhost info\n\nShows the effect's name, category and version and the options stored for it\n"
    "('fxhost help advanced' explains the host terms in it).\n";
const char kOptionsHelp[] =
    "usage: fxhost options [--multiprocessing on|off] [--mmx on|off] [--cancel]\n\n"
    "Opens the effect's options dialog and answers it: the named boxes are set, then OK (or\n"
    "Cancel with --cancel). OK saves the options for later runs; the options are shown afterwards.\n\n"
    "  --multiprocessing on|off  render on all processors (--multiprocessing off)\n"
    "  --mmx on|off              the MMX option, stored and shown only (--mmx on)\n"
    "  --cancel                  close the dialog with Cancel: nothing changes (--cancel)\n";
const char kParamsHelp[] =
    "usage: fxhost params [--json | --markdown] [--input IN.png]\n\nLists the effect's settings: name, kind, units, range, default (in the form\n"
    "'fxhost render --set' takes it) and what it does.\n\n"
    "  --json          machine-readable form (fxhost params --json)\n"
    "  --markdown      a Markdown table, as in the README (fxhost params --markdown)\n"
    "  --input IN.png  give points in pixels of this picture rather than of the 1280 x 720 sample\n"
    "                  (fxhost params --input photo.png)\n";
// The 30 frames a second promised here is repeated in CmdRender, once as time_scale and once as
// the factor that turns --time into a frame count, so the three have to change together. The
// limits on --downsample and --quality are likewise checked there.
const char kRenderHelp[] =
    "usage: fxhost render [--input IN.png] --output OUT.png [--set NAME=VALUE]...\n"
    "                     [--layer \"NAME=FILE.png\"]... [--downsample N/D]\n"
    "                     [--quality low|high] [--time T]\n"
    "                     [--frames A..B [--key \"NAME@FRAME=VALUE\"]...] [--quiet]\n\n"
    "Renders the input through the effect and writes the result. 'fxhost params' lists the\n"
    "settings with their units, ranges and defaults.\n\n"
    "  --input IN.png       the picture the effect is applied to (--input photo.png); without it\n"
    "                       the built-in 1280 x 720 sample picture ('fxhost sample'); with --frames\n"
    "                       a name with a frame number reads a clip (--input 'clip_%04d.png')\n"
    "  --output OUT.png     the rendered picture, a .png file (--output lit.png); with --frames a\n"
    "                       name with one frame number (--output 'sweep_%04d.png')\n"
    "  --set NAME=VALUE     a setting in the units the effect shows:\n"
    "                       sliders and angles as numbers (--set \"Intensity=80\",\n"
    "                       --set \"Direction=45\"), points as pixels x,y of the input\n"
    "                       (--set \"Light Center=100,50\"), colours as #rrggbb or r,g,b\n"
    "                       (--set \"Light Color=#ff8000\"), lists by item or 1-based number\n"
    "                       (--set \"Apply Mode=Screen\"), check boxes on or off, by name or by\n"
    "                       their label (--set \"Invert Mask=on\")\n"
    "  --layer NAME=FILE    a picture for a layer setting, scaled to the input's size\n"
    "                       (--layer \"Gel/Matte Layer=gel.png\"); with --frames a name with a\n"
    "                       frame number reads a clip\n"
    "  --downsample N/D     render smaller by N/D in both directions (--downsample 1/2); the\n"
    "                       input and the layers are averaged down\n"
    "  --quality Q          low or high, default high (--quality low)\n"
    "  --time T             the time in seconds, at 30 frames a second (--time 1.5)\n"
    "  --frames A..B        render frames A to B; frame F is at time F/30 s (--frames 0..23)\n"
    "  --key NAME@F=VALUE   a key of a setting at frame F, in the --set form; numbers, angles,\n"
    "                       points and colours run linearly between keys, lists and check boxes\n"
    "                       hold until the next key; --set values hold where no key is given\n"
    "                       (--key \"Light Center@0=640,0\" --key \"Light Center@23=640,720\"\n"
    "                       sweeps the default, level band down the sample; a band does not\n"
    "                       move when its centre slides along it, so a sweep from left to\n"
    "                       right needs an upright band: --set \"Direction=0\" with\n"
    "                       --key \"Light Center@0=0,360\" --key \"Light Center@23=1280,360\")\n"
    "  --quiet              no progress line and no line per file written (--quiet); the\n"
    "                       progress line is shown only when standard error is a terminal\n\n"
    "Each file is written to a temporary file beside it and renamed into place, so no partial\n"
    "file is left. Ctrl-C (or a hang-up, quit or kill signal) stops the render: the frame in\n"
    "progress is abandoned and not written, and the exit status is 128 + the signal (130 for\n"
    "Ctrl-C). Exit status 1: the effect or a file failed; 2: a wrong command line or value.\n";
// The blur range and the colour forms are enforced by CmdSample, so a new limit there needs new
// words here.
const char kSampleHelp[] =
    "usage: fxhost sample --output FILE.png [--blur R] [--tint COLOUR] [--gradient FROM..TO]\n\n"
    "Writes the built-in 1280 x 720 sample picture (the input of a render without --input),\n"
    "or a picture made for a gel or matte layer:\n\n"
    "  --output FILE.png   the picture (--output sample.png)\n"
    "  --blur R            box-blurred, R pixels each way, 0 to 200 (--blur 24)\n"
    "  --tint COLOUR       colours multiplied by #rrggbb or r,g,b (--tint '#40c0ff')\n"
    "  --gradient FROM..TO instead of the sample, a top-to-bottom ramp between two colours\n"
    "                      (--gradient '#ff4000..#2060ff')\n";
const char kBannersHelp[] =
    "usage: fxhost banners --output DIR\n\nDraws each of the effect's title banners as it shows them among its settings and\n"
    "saves them as DIR/banner_INDEX.png (--output banners).\n";

// The command line, with '--opt=value' split into the option and its value.
struct Args {
    std::vector<std::string> items;
    // Index of the next item not yet taken. Next moves it by one, and OptionValue moves it once
    // more when the value is an item of its own.
    size_t at = 0;
    std::optional<std::string> attached;  // the value given with '=' to the option taken last

    bool More() const { return at < items.size(); }
    // Valid only while More() is true; there is no bounds check here or in Next.
    const std::string& Peek() const { return items[at]; }
    // Takes one item and splits it at its first '='. "--set=Intensity=80" returns "--set" and
    // leaves "Intensity=80" in attached. An item that does not begin with "--" is returned whole,
    // whatever it contains.
    std::string Next()
    {
        // A value belongs to one option. Without this reset, a later option would pick up the '='
        // value of an earlier one.
        attached.reset();
        std::string item = items[at++];
        const size_t eq = item.find('=');
        if (item.rfind("--", 0) == 0 && eq != std::string::npos) {
            // Copied before the resize below cuts it off. "--output=" leaves a value that is
            // present but empty, which OptionValue treats differently from no value.
            attached = item.substr(eq + 1);
            item.resize(eq);
        }
        return item;
    }
};

// Looks ahead from the cursor without moving it, so a request for help wins over whatever stands
// before it, even a wrong option. A help word standing as the value of an option counts too.
bool WantsHelp(const Args& args)
{
    for (size_t i = args.at; i < args.items.size(); ++i)
        if (args.items[i] == "--help" || args.items[i] == "-h")
            return true;
    return false;
}

// A wrong command line: one line saying what is wrong and where the help is.
int Usage(std::ostream& err, const std::string& command, const std::string& message)
{
    // An empty command means the trouble is in the options before the command name, so the reader
    // is sent to "fxhost --help" rather than to a command's help.
    const std::string who = command.empty() ? "fxhost" : "fxhost " + command;
    err << who << ": " << message << "\nsee '" << who << " --help'\n";
    return kExitUsage;
}

// Takes the value of an option that needs one.
bool OptionValue(Args& args, const std::string& command, const std::string& option, std::string* value,
                 std::ostream& err)
{
    // The '=' form comes first and may supply an empty text. Callers that cannot use an empty
    // value have to test for it themselves.
    if (args.attached) {
        *value = *args.attached;
        return true;
    }
    // The following item is taken as it stands, without going through Next: that keeps
    // "Intensity=80" whole after a bare --set, and it also accepts a value that begins with "--".
    // The message is printed here, so callers only return the usage status.
    if (!args.More()) {
        Usage(err, command, option + " needs a value");
        return false;
    }
    *value = args.items[args.at++];
    return true;
}

// An option without a value was given one ('--quiet=yes').
bool TakesNoValue(const Args& args, const std::string& command, const std::string& option, std::ostream& err)
{
    // Has to be asked before the next call of Next, which clears attached.
    if (!args.attached)
        return true;
    Usage(err, command, option + " takes no value");
    return false;
}

// Accepts the ending in any letter case but wants a file name in front of it: "a.PNG" passes,
// ".png" is too short, and "out/.png" fails on the slash.
bool EndsWithPng(const std::string& path)
{
    // Five is one character of name plus the four of ".png"; it also keeps the index in the last
    // line within the text.
    if (path.size() < 5)
        return false;
    std::string tail = path.substr(path.size() - 4);
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char first.
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png" && path[path.size() - 5] != '/';
}

// An output that can be written: a .png name, and (where the system tells) not a folder, pipe or
// device. False after the message.
bool OutputUsable(const std::string& command, const std::string& path, std::ostream& err, int* status)
{
    // A wrong ending is a mistake on the command line and gives status 2; a target that cannot be
    // replaced is a file failure and gives 1. *status is written only when the result is false.
    if (!EndsWithPng(path)) {
        *status = Usage(err, command, "the output is written as PNG: its name must end in .png, not \"" + path + "\"");
        return false;
    }
#ifndef _WIN32
    std::string target, reason;
    // Asked before any picture is read or rendered, so an output that cannot be written costs no
    // work. target is filled because the call wants a place for it and is not read here.
    if (!FxReplaceTarget(path, &target, &reason)) {
        err << "fxhost " << command << ": cannot write " << path << ": " << reason << "\n";
        *status = kExitModuleError;
        return false;
    }
#endif
    return true;
}

// Takes exactly the lower-case words; for any other text *on keeps its old value and the caller
// words the message.
bool ParseOnOff(const std::string& text, bool* on)
{
    if (text == "on") {
        *on = true;
        return true;
    }
    if (text == "off") {
        *on = false;
        return true;
    }
    return false;
}

std::string Hex(uint32_t value)
{
    // The longest result is "0x" with eight digits and the terminator, 11 bytes, so nothing is
    // cut. There is no padding: zero prints as "0x0".
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%x", value);
    return buffer;
}

// Bit 0 is multiprocessing and bit 1 is MMX, so 2 reads "0x2 (multiprocessing off, mmx on)". A
// negative value is not a set of bits but the sign that there is no global data.
std::string OptionText(int32_t bits)
{
    if (bits < 0)
        return "no global data";
    std::string text = Hex(static_cast<uint32_t>(bits));
    text += " (multiprocessing ";
    text += (bits & 1) ? "on" : "off";
    text += ", mmx ";
    text += (bits & 2) ? "on" : "off";
    return text + ")";
}

// Prints what the module asked the host to display; true when there was such a message.
bool ShowModuleMessage(const ModuleHost& host, std::ostream& err)
{
    const std::string message = host.DisplayedMessage();
    if (message.empty())
        return false;
    err << "fxhost: module: " << message << "\n";
    return true;
}

// Prints the module's message, if any; true when the call failed or the module reported a problem.
bool CallFailed(const ModuleHost& host, int32_t code, std::ostream& err)
{
    // Called on a line of its own so the message is printed even when code is not zero; folded
    // into the condition below after the code test, it would be skipped exactly when it matters.
    const bool shown = ShowModuleMessage(host, err);
    return code != 0 || shown;
}

// Expects CallFailed to have printed the module's own words already and adds which step failed.
// With code 0 the message alone made it a failure, so there is no number to show.
int ModuleFailed(const ModuleHost&, const char* command, int32_t code, std::ostream& err)
{
    if (code != 0)
        err << "fxhost: " << command << " failed (error " << code << ")\n";
    else
        err << "fxhost: " << command << " reported a problem\n";
    return kExitModuleError;
}

// The testing options of 'fxhost help advanced'. They go before the command or among its options.
struct TestingOptions {
    // Four characters packed into one number, the first in the highest byte. Unset leaves the
    // host's own id in place.
    std::optional<int32_t> hostId;
    // Which allocation is to fail, counted from 1. Unset means no failure is asked for.
    std::optional<int32_t> failAlloc;
};

// Takes --host-id or --fail-alloc with its value; false for any other option. *status is 2 after
// a bad value.
bool TakeTestingOption(Args& args, const std::string& command, const std::string& option, TestingOptions* options,
                       std::ostream& err, int* status)
{
    if (option != "--host-id" && option != "--fail-alloc")
        return false;
    // From here the option is recognised, so the result is true even when its value is bad, and
    // the caller must look at *status. It starts as a usage error, which lets the early returns
    // below just print, and becomes kExitOk once the value is stored.
    std::string value;
    *status = kExitUsage;
    if (!OptionValue(args, command, option, &value, err))
        return true;
    if (option == "--fail-alloc") {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // The empty test is needed because strtol leaves end on the terminator for an empty text
        // too. "3x" stops at the x and is refused; a number too big for long is clamped to its
        // limits by strtol and so falls outside the range.
        if (value.empty() || *end != '\0' || n < 1 || n > 1000000) {
            Usage(err, command, "--fail-alloc takes a count from 1, not \"" + value + "\"");
            return true;
        }
        options->failAlloc = static_cast<int32_t>(n);
    } else {
        // The length is counted in bytes, so a character that takes several bytes uses up several
        // of the four.
        if (value.size() != 4) {
            Usage(err, command, "--host-id takes four characters, not \"" + value + "\"");
            return true;
        }
        // "FXTC" becomes 0x46585443. Going through uint8_t first stops a byte above 127 from being
        // sign-extended over the bytes beside it.
        options->hostId = static_cast<int32_t>((uint32_t(uint8_t(value[0])) << 24) | (uint32_t(uint8_t(value[1])) << 16) |
                                               (uint32_t(uint8_t(value[2])) << 8) | uint32_t(uint8_t(value[3])));
    }
    *status = kExitOk;
    return true;
}

// Hands the testing options to the host and the module before the first call.
int ApplyTestingOptions(ModuleHost& host, const TestingOptions& options, const std::string& command, std::ostream& err)
{
    // Written before the first call on the module, so the module sees the chosen id from the
    // start.
    if (options.hostId)
        host.in.appl_id = *options.hostId;
    // The failure is counted inside the module's system object. A module that offers none cannot
    // honour the option, and that is reported as a wrong command line rather than ignored.
    if (options.failAlloc) {
        if (host.system == nullptr)
            return Usage(err, command, "the module takes no --fail-alloc");
        host.system->failAllocation(*options.failAlloc);
    }
    return kExitOk;
}

// An option of no command: a testing option (applied at once) or a usage error.
int OtherOption(ModuleHost& host, Args& args, const std::string& command, const std::string& option,
                std::ostream& err)
{
    // Options met among a command's own arrive when the module is already loaded, so they are
    // applied on the spot. Those before the command name wait in RunCommandLine until Load has
    // succeeded.
    TestingOptions options;
    int status = kExitOk;
    if (!TakeTestingOption(args, command, option, &options, err, &status))
        return Usage(err, command, "unknown option \"" + option + "\"");
    // A bad value has already been reported by TakeTestingOption, so its status is passed on
    // without another message.
    return status != kExitOk ? status : ApplyTestingOptions(host, options, command, err);
}

// The options of a command that takes none but the testing options.
int NoOptionsBut(ModuleHost& host, Args& args, const std::string& command, std::ostream& err)
{
    while (args.More()) {
        // Looks with Peek, because Next would split an item at '=' and the message should show it
        // as typed. A short option such as "-x" is also refused here as an unexpected argument.
        if (args.Peek().rfind("--", 0) != 0)
            return Usage(err, command, "unexpected argument \"" + args.Peek() + "\"");
        const std::string option = args.Next();
        if (const int status = OtherOption(host, args, command, option, err); status != kExitOk)
            return status;
    }
    return kExitOk;
}

int CmdAbout(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    if (const int status = NoOptionsBut(host, args, "about", err); status != kExitOk)
        return status;
    // Sent without a global setup, so no setdown follows on either way out.
    const int32_t code = host.Call(HostCommand::About);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "about", code, err);
    // return_msg is an array of fixed size, and strnlen keeps the read inside it even if the
    // module fills it without a terminator.
    std::string text(host.out.return_msg, strnlen(host.out.return_msg, sizeof(host.out.return_msg)));
    // The host shows a carriage return as a line end.
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    out << text;
    // empty() has to come first, since back() on an empty text is undefined. The output ends in a
    // line end either way.
    if (text.empty() || text.back() != '\n')
        out << "\n";
    return kExitOk;
}

int CmdInfo(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    if (const int status = NoOptionsBut(host, args, "info", err); status != kExitOk)
        return status;
    const int32_t code = host.Call(HostCommand::GlobalSetup);
    // CallFailed is not used here: a message alone does not stop the listing. It is remembered in
    // shown and turns the final status into 1 after everything has been printed.
    const bool shown = ShowModuleMessage(host, err);
    if (code != 0)
        return ModuleFailed(host, "global setup", code, err);
    const uint32_t version = host.out.my_version;
    // The display-message bit is masked out, so a module that shows a message lists the same flags
    // as one that does not.
    const uint32_t flags = host.out.out_flags & ~kOutFlagDisplayMessage;
    const PropertyListInfo& p = host.properties;
    out << "version word: " << Hex(version) << "\n";
    out << "out flags: " << Hex(flags) << "\n";
    out << "name: \"" << p.name << "\"\n";
    out << "category: \"" << p.category << "\"\n";
    out << "entry point: \"" << p.entryPoint << "\"\n";
    out << "match name: \"" << p.matchName << "\"\n";
    out << "property list: effect version " << Hex(p.effectVersion) << ", global out flags " << Hex(p.globalOutFlags)
        << ", effect interface " << p.specVersionMajor << "." << p.specVersionMinor << "\n";
    // Read before the setdown below, while the module's global data still exists.
    out << "options: " << OptionText(host.StoredOptionBits()) << "\n";
    host.Call(HostCommand::GlobalSetdown);
    return shown ? kExitModuleError : kExitOk;
}

#ifndef _WIN32
// Keeps options runs apart: a run reads the options at set-up and writes both of them at OK, so two
// runs at once would undo each other's change. The lock is on the settings file's folder (the
// store locks its own FILE.lock for each write, inside the run).
class OptionsSession {
public:
    // Locking is a best effort: if there is no folder, or it cannot be opened, fd_ stays -1 and
    // the run goes on without a lock. The folders are made first because a lock needs something
    // that exists to be opened.
    OptionsSession()
    {
        const std::string file = FxSettingsFilePath();
        const size_t slash = file.rfind('/');
        // An empty path or a bare file name has no folder part, so there is nothing to lock.
        if (slash == std::string::npos)
            return;
        // A file directly under the root has its slash at 0, and cutting there would leave an
        // empty name.
        const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
        // Starts at 1 to step over the leading slash. For "/a/b/c" the loop makes "/a" and "/a/b",
        // and the call after it makes the full path. Failures are not looked at, since most often
        // the folder simply exists; the open below tells whether it can be used.
        for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
            ::mkdir(folder.substr(0, at).c_str(), 0755);
        ::mkdir(folder.c_str(), 0755);
        // O_DIRECTORY refuses a plain file of that name, and O_CLOEXEC keeps the descriptor, and
        // with it the lock, out of programs started with exec.
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Waits until the other run lets go. A signal can break the wait with EINTR, which only
        // means try again; any other error ends the loop without a lock.
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    // Closing the descriptor releases the lock, so no separate unlock is needed.
    ~OptionsSession()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would share the descriptor: the first one destroyed would end the lock early, and the
    // second would close a number that may by then belong to another file.
    OptionsSession(const OptionsSession&) = delete;
    OptionsSession& operator=(const OptionsSession&) = delete;

private:
    // -1 means no lock is held and there is nothing to close.
    int fd_ = -1;
};
#endif

int CmdOptions(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    // Wanted states by control id. Giving an option twice overwrites its entry, so the last one
    // counts, and a box that was not named has no entry at all.
    std::map<int32_t, int32_t> checks;
    bool cancel = false;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value;
        bool on = false;
        if (option == "--multiprocessing" || option == "--mmx") {
            if (!OptionValue(args, "options", option, &value, err))
                return kExitUsage;
            if (!ParseOnOff(value, &on))
                return Usage(err, "options", option + " takes on or off, not \"" + value + "\"");
            checks[option == "--mmx" ? kMmxBox : kMultiprocessingBox] = on ? 1 : 0;
        } else if (option == "--cancel") {
            if (!TakesNoValue(args, "options", option, err))
                return kExitUsage;
            cancel = true;
        } else {
            if (const int status = OtherOption(host, args, "options", option, err); status != kExitOk)
                return status;
        }
    }
    // Tested after the loop, so a wrong command line is reported as such even with a module that
    // cannot take an answer.
    if (host.system == nullptr) {
        err << "fxhost options: the module cannot take a dialog answer\n";
        return kExitModuleError;
    }
#ifndef _WIN32
    // Taken before the global setup, which reads the stored options, and held until the function
    // returns, so the read-back at the end is covered as well. Started any later, another run
    // could write between this run's read and its own write.
    const OptionsSession session;
#endif
    int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    // The map is unrolled into two parallel arrays, ids[i] going with states[i]: "--mmx off" gives
    // {102} and {0}. With no option named both are empty and the dialog is just closed.
    std::vector<int32_t> ids, states;
    for (const auto& [id, state] : checks) {
        ids.push_back(id);
        states.push_back(state);
    }
    // The answer has to be in place before DoDialog is called, because the dialog opens and closes
    // within that call. The last argument chooses Cancel (1) or OK (0).
    host.system->setDialogAnswer(kOptionsDialog, ids.data(), states.data(), static_cast<int32_t>(ids.size()),
                                 cancel ? 1 : 0);
    code = host.Call(HostCommand::DoDialog);
    // Cleared before the result is examined, so no answer stays behind on the failure path either.
    host.system->clearDialogAnswers();
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "options dialog", code, err);
    out << (cancel ? "dialog cancelled" : "dialog confirmed") << "\n";
    // Kept in a local because the comparison with the store comes after the setdown, when the
    // module's global data should no longer be asked for.
    const int32_t bits = host.StoredOptionBits();
    out << "options: " << OptionText(bits) << "\n";
    host.Call(HostCommand::GlobalSetdown);
    // The module does not report a write that failed: the store, read back, tells.
    if (!cancel && bits >= 0 && ReadOptionBits() != static_cast<uint32_t>(bits)) {
        // The wording used unless FxSettingsCanSave puts a more exact reason in its place.
        std::string reason = "the store did not keep them";
#ifndef _WIN32
        FxSettingsCanSave(&reason);
#endif
        // The path may be empty, in which case the message leaves out the "to FILE" part.
        const std::string file = FxSettingsFilePath();
        err << "fxhost options: could not save the options" << (file.empty() ? "" : " to " + file) << ": " << reason
            << "\n";
        return kExitModuleError;
    }
    return kExitOk;
}

// GLOBAL_SETUP and PARAMS_SETUP, as a host does before it lists or renders.
int SetUpEffect(ModuleHost& host, std::ostream& err)
{
    // On success the caller owes the module a GlobalSetdown. On failure it owes nothing: a failed
    // global setup is not set down, and a failed parameter setup is set down here.
    int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    code = host.Call(HostCommand::ParamsSetup);
    if (CallFailed(host, code, err)) {
        // Reported first, then undone: the global setup before it had succeeded, so its setdown is
        // sent before the failure goes back.
        ModuleFailed(host, "parameter setup", code, err);
        host.Call(HostCommand::GlobalSetdown);
        return kExitModuleError;
    }
    return kExitOk;
}

int CmdParams(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    // --json and --markdown set the same variable, so the last one given decides.
    enum class Form { Text, Json, Markdown } form = Form::Text;
    // Points are shown in pixels and need a picture size to be worked out from; the sample's size
    // serves until --input gives another.
    int32_t layerWidth = kSampleWidth, layerHeight = kSampleHeight;
    while (args.More()) {
        const std::string option = args.Next();
        if (option == "--json" || option == "--markdown") {
            if (!TakesNoValue(args, "params", option, err))
                return kExitUsage;
            form = option == "--json" ? Form::Json : Form::Markdown;
        } else if (option == "--input") {
            std::string path, error;
            HostImage picture;
            if (!OptionValue(args, "params", option, &path, err))
                return kExitUsage;
            if (path.empty())
                return Usage(err, "params", "--input needs a file name");
            // Read while the options are still being taken, before the module is set up, so a
            // failure can return directly. Only the width and height outlive this block.
            if (!ReadPng(path, &picture, &error)) {
                err << "fxhost params: " << error << "\n";
                return kExitModuleError;
            }
            layerWidth = picture.width;
            layerHeight = picture.height;
        } else {
            if (const int status = OtherOption(host, args, "params", option, err); status != kExitOk)
                return status;
        }
    }
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;
    // Entry 0 is the layer the effect is applied to, the host's own: the list is what the effect adds.
    const int count = static_cast<int>(host.params.size()) - 1;
    if (form == Form::Json) {
        out << ParamListJson(host.paramPointers, layerWidth, layerHeight);
    } else if (form == Form::Markdown) {
        out << ParamMarkdownHeader();
        // Starts at 1 and prints the same index the host's list uses, so the numbers match those
        // in the banner file names.
        for (int i = 1; i <= count; ++i)
            out << ParamMarkdownRow(i, *host.params[static_cast<size_t>(i)], layerWidth, layerHeight) << "\n";
    } else {
        out << count << " parameters (points in pixels of a " << layerWidth << " x " << layerHeight << " input)\n";
        for (int i = 1; i <= count; ++i) {
            const HostParamDef& def = *host.params[static_cast<size_t>(i)];
            out << DescribeParam(i, def, layerWidth, layerHeight) << "\n";
            // A setting without a description gets no empty indented line.
            if (const std::string doc = ParamDocLine(def); !doc.empty())
                out << "    " << doc << "\n";
        }
    }
    host.Call(HostCommand::GlobalSetdown);
    return kExitOk;
}

// A parameter by the name the effect gives it or, for a check box, by the label it shows beside it.
HostParamDef* FindParam(ModuleHost& host, const std::string& name, int32_t* index)
{
    // Two full passes, names first and labels second, so a setting's own name wins over a check
    // box label that happens to read the same, even if the check box stands earlier in the list.
    for (const bool byLabel : {false, true}) {
        // Entry 0 is the host's own layer and cannot be addressed by name. Among equal names the
        // first in the list is taken.
        for (size_t i = 1; i < host.params.size(); ++i) {
            const HostParamDef& def = *host.params[i];
            // Comparison is exact, letter case included. The label is a pointer and is tested for
            // null before use; the name is a fixed array, so strnlen bounds the read.
            const bool match =
                byLabel ? def.param_type == static_cast<int32_t>(HostParamType::Checkbox) && def.u.bd.nameptr != nullptr &&
                              name == def.u.bd.nameptr
                        : std::string(def.name, strnlen(def.name, sizeof(def.name))) == name;
            if (match) {
                *index = static_cast<int32_t>(i);
                return host.params[i].get();
            }
        }
    }
    return nullptr;
}

bool SplitAssignment(const std::string& text, std::string* name, std::string* value)
{
    // The first '=' divides, so a value may contain more of them: "Mask Layer=a=b.png" names the
    // file "a=b.png". An empty name is refused, an empty value is let through.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    *name = text.substr(0, eq);
    *value = text.substr(eq + 1);
    return true;
}

// A picture named by --input or --layer: one file, or with --frames a clip of numbered files.
struct PictureSource {
    std::string path;
    // Set from IsFramePattern. Without it PathAt gives the same path for each frame and the
    // picture is read just once.
    bool clip = false;
    std::string PathAt(int32_t frame) const { return clip ? FrameFileName(path, frame) : path; }
};

bool SamePictureSize(const HostImage& a, const HostImage& b) { return a.width == b.width && a.height == b.height; }

// Works in phases: take the options, check the output, read the first input, set the effect up,
// apply --set, --key and --layer, then render frame by frame while the previous frame is being
// written. Once SetUpEffect has succeeded, each return must go through finish, or the module is
// left without its setdown.
int CmdRender(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    // Optional, so "not given" can be told apart: no input means the sample picture, and no frames
    // means a single render.
    std::optional<std::string> inputPath, frames;
    std::string outputPath;
    // Kept as text, since the names can be looked up only after the module has listed its
    // parameters.
    std::vector<std::string> sets, layerSets, keySets;
    int32_t num = 1, den = 1;
    int32_t quality = 1;
    double seconds = 0;
    bool quiet = false;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value;
        if (option == "--quiet") {
            if (!TakesNoValue(args, "render", option, err))
                return kExitUsage;
            quiet = true;
            continue;
        }
        if (option == "--input" || option == "--output" || option == "--set" || option == "--layer" ||
            option == "--downsample" || option == "--quality" || option == "--time" || option == "--frames" ||
            option == "--key") {
            if (!OptionValue(args, "render", option, &value, err))
                return kExitUsage;
        } else {
            // A testing option is finished here. value stays empty and the option matches none of
            // the branches below, so falling through does nothing.
            if (const int status = OtherOption(host, args, "render", option, err); status != kExitOk)
                return status;
        }
        if (option == "--input") {
            if (value.empty())
                return Usage(err, "render", "--input needs a file name (leave it out for the sample picture)");
            inputPath = value;
        } else if (option == "--output") {
            outputPath = value;
        } else if (option == "--set") {
            sets.push_back(value);
        } else if (option == "--layer") {
            layerSets.push_back(value);
        } else if (option == "--key") {
            keySets.push_back(value);
        } else if (option == "--frames") {
            frames = value;
        } else if (option == "--downsample") {
            long n = 0, d = 0;
            char tail = 0;
            // The %c is there to catch leftovers: "1/2" converts two fields and passes, "1/2x"
            // converts three and is refused. N above D would enlarge the picture and is refused
            // too.
            if (std::sscanf(value.c_str(), "%ld/%ld%c", &n, &d, &tail) != 2 || n < 1 || d < 1 || n > d || d > 1000)
                return Usage(err, "render", "--downsample takes N/D with 1 <= N <= D <= 1000, not \"" + value + "\"");
            num = static_cast<int32_t>(n);
            den = static_cast<int32_t>(d);
        } else if (option == "--quality") {
            if (value != "low" && value != "high")
                return Usage(err, "render", "--quality takes low or high, not \"" + value + "\"");
            quality = value == "high" ? 1 : 0;
        } else if (option == "--time") {
            char* end = nullptr;
            seconds = std::strtod(value.c_str(), &end);
            // strtod also accepts "inf" and "nan", hence the isfinite test. The upper bound keeps
            // the product with 30 at 30,000,000 or less, well within an int32_t.
            if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6)
                return Usage(err, "render", "--time takes seconds (0 or more), not \"" + value + "\"");
        }
    }
    if (outputPath.empty())
        return Usage(err, "render", "--output is needed");
    int32_t firstFrame = 0, lastFrame = 0;
    // Set by the option being there, not by the number of frames: "5..5" is a sequence of one and
    // still needs a numbered output name.
    const bool sequence = frames.has_value();
    if (sequence) {
        if (!ParseFrameRange(*frames, &firstFrame, &lastFrame))
            return Usage(err, "render", "--frames takes A..B with 0 <= A <= B, not \"" + *frames + "\"");
        if (!IsFramePattern(outputPath))
            return Usage(err, "render", "with --frames the output needs one frame number, e.g. 'sweep_%04d.png'");
    } else if (!keySets.empty()) {
        return Usage(err, "render", "--key needs --frames");
    }
    int status = kExitOk;
    // The name of the first frame stands in for the rest, which differ only in their number.
    if (!OutputUsable("render", sequence ? FrameFileName(outputPath, firstFrame) : outputPath, err, &status))
        return status;
    PictureSource inputSource;
    if (inputPath) {
        // Without --input the source stays empty with clip false, so the frame loop never tries to
        // read a next picture.
        inputSource = PictureSource{*inputPath, IsFramePattern(*inputPath)};
        if (inputSource.clip && !sequence)
            return Usage(err, "render", "an input with a frame number (" + *inputPath + ") needs --frames");
    }

    // The first frame's input: its size is the size points are given in and every frame's size.
    HostImage input;
    std::string error;
    // Done before the effect is set up, so an unreadable picture returns directly without a
    // setdown.
    if (!inputPath) {
        input = MakeSamplePicture();
    } else if (std::string note; !ReadPng(inputSource.PathAt(firstFrame), &input, &error, &note)) {
        err << "fxhost render: " << error << "\n";
        return kExitModuleError;
    } else if (!note.empty()) {
        // A note is about a picture that was read all the same; it is passed on and the render
        // continues.
        err << "fxhost render: " << note << "\n";
    }

    if (const int setup = SetUpEffect(host, err); setup != kExitOk)
        return setup;
    // The argument is evaluated before the body runs, so in finish(Usage(...)) the message is
    // printed first and the setdown follows.
    auto finish = [&](int result) {
        host.Call(HostCommand::GlobalSetdown);
        return result;
    };
    // Offers up to three near names from the effect's list. The labels of check boxes are not
    // among them, although FindParam accepts those as well.
    auto unknownName = [&](const std::string& name) {
        std::vector<std::string> names;
        for (size_t i = 1; i < host.params.size(); ++i) {
            const HostParamDef& def = *host.params[i];
            names.emplace_back(def.name, strnlen(def.name, sizeof(def.name)));
        }
        std::string nearest;
        for (const std::string& n : NearestNames(name, names, 3))
            nearest += (nearest.empty() ? "\"" : ", \"") + n + "\"";
        return finish(Usage(err, "render",
                            "no parameter \"" + name + "\" (nearest: " + nearest + "; 'fxhost params' lists them all)"));
    };

    for (const std::string& assignment : sets) {
        std::string name, value;
        int32_t index = 0;
        if (!SplitAssignment(assignment, &name, &value))
            return finish(Usage(err, "render", "--set takes NAME=VALUE, not \"" + assignment + "\""));
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr)
            return unknownName(name);
        // Writes straight into the host's parameter. Points are measured against the full input
        // size even with --downsample. With the same name given twice, the later value stays.
        if (!SetParamValue(*def, value, input.width, input.height, &error))
            return finish(Usage(err, "render", error));
    }
    // Keys by parameter index. Each list is kept in ascending frame order with one key per frame.
    std::map<int32_t, std::vector<ParamKey>> keys;
    for (const std::string& assignment : keySets) {
        std::string nameAt, value;
        int32_t index = 0;
        // Searches backwards from the first '=', so an '@' in the value is ignored and a name may
        // itself contain one. In "Light Center@23=640,720" the '=' is at 15 and the '@' is found
        // at 12.
        const size_t at = assignment.rfind('@', assignment.find('='));
        long frame = -1;
        char tail = 0;
        // The order of the tests matters: SplitAssignment fills nameAt, and the position of '@' is
        // checked against it before sscanf reads the text behind it. The %c refuses leftovers such
        // as "23x".
        if (!SplitAssignment(assignment, &nameAt, &value) || at == std::string::npos || at >= nameAt.size() ||
            std::sscanf(nameAt.c_str() + at + 1, "%ld%c", &frame, &tail) != 1 || frame < 0 || frame > 9999999)
            return finish(Usage(err, "render", "--key takes \"NAME@FRAME=VALUE\", not \"" + assignment + "\""));
        const std::string name = nameAt.substr(0, at);
        HostParamDef* def = FindParam(host, name, &index);
        if (def == nullptr)
            return unknownName(name);
        ParamKey key;
        key.frame = static_cast<int32_t>(frame);
        // A key starts as a copy of the whole parameter, so SetParamValue finds its type and the
        // rest of its definition there, and changes the copy while the host's own value stays as
        // --set left it.
        std::memcpy(static_cast<void*>(&key.value), def, sizeof(HostParamDef));
        if (!SetParamValue(key.value, value, input.width, input.height, &error))
            return finish(Usage(err, "render", error));
        std::vector<ParamKey>& list = keys[index];
        // A second key at the same frame replaces the first, as a repeated --set would: frames
        // given as 23, 0, 23 end up as 0 and 23, the latter with the value given last.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const ParamKey& k) { return k.frame == key.frame; }),
                   list.end());
        list.push_back(key);
        std::stable_sort(list.begin(), list.end(), [](const ParamKey& a, const ParamKey& b) { return a.frame < b.frame; });
    }
    // Only the layers that change from frame to frame; a still layer is read once below and stays
    // in host.layers.
    std::map<int32_t, PictureSource> layerClips;
    for (const std::string& assignment : layerSets) {
        std::string name, file;
        int32_t index = 0;
        if (!SplitAssignment(assignment, &name, &file) || file.empty())
            return finish(Usage(err, "render", "--layer takes \"NAME=FILE.png\", not \"" + assignment + "\""));
        HostParamDef* def = FindParam(host, name, &index);
        // One message covers both an unknown name and a setting of another kind, because either
        // way there is no layer to fill.
        if (def == nullptr || def->param_type != static_cast<int32_t>(HostParamType::Layer))
            return finish(Usage(err, "render", "no layer parameter \"" + name + "\""));
        const PictureSource source{file, IsFramePattern(file)};
        if (source.clip && !sequence)
            return finish(Usage(err, "render", "a layer with a frame number (" + file + ") needs --frames"));
        // The first frame's picture is read here, so a missing file is found before anything is
        // rendered; the frame loop relies on this and skips the first frame.
        HostImage layer;
        std::string note;
        if (!ReadPng(source.PathAt(firstFrame), &layer, &error, &note)) {
            err << "fxhost render: " << error << "\n";
            return finish(kExitModuleError);
        }
        if (!note.empty())
            err << "fxhost render: " << note << "\n";
        // Stored under the parameter's index, the same key the frame loop uses to replace the
        // picture of a clip.
        host.layers[index] = std::move(layer);
        if (source.clip)
            layerClips[index] = source;
    }
    // A choice that reads a layer nobody gave: the module takes the input in its place.
    auto warnWithoutLayer = [&](const char* choice, const char* layer) {
        int32_t choiceIndex = 0, layerIndex = 0;
        const HostParamDef* def = FindParam(host, choice, &choiceIndex);
        // Stays silent when the effect lacks either setting or when the layer was given.
        if (def == nullptr || FindParam(host, layer, &layerIndex) == nullptr || host.layers.count(layerIndex) != 0)
            return;
        // List values count from 1, and the first item is taken to be the one that reads no layer;
        // anything above it does.
        bool used = def->u.pd.value > 1;
        // Keys replace the value set with --set while the frames run, so a choice that turns to
        // the layer only at some key has to be looked for here.
        if (auto k = keys.find(choiceIndex); k != keys.end())
            for (const ParamKey& key : k->second)
                used = used || key.value.u.pd.value > 1;
        if (used)
            err << "fxhost render: warning: \"" << choice << "\" reads the \"" << layer
                << "\", and none is given: the input stands in (--layer \"" << layer << "=FILE.png\")\n";
    };
    // The names must equal the effect's own exactly; FindParam would otherwise find nothing and
    // the warning would be lost without a sign.
    warnWithoutLayer("Gel/Matte", "Gel/Matte Layer");
    warnWithoutLayer("Make Mask From", "Mask Layer");

    // The frame: the input at its full size, handed over down-sampled.
    host.in.width = input.width;
    host.in.height = input.height;
    // The same fraction goes to both directions, so the picture keeps its proportions.
    host.in.downsample_x_num = num;
    host.in.downsample_x_den = static_cast<uint32_t>(den);
    host.in.downsample_y_num = num;
    host.in.downsample_y_den = static_cast<uint32_t>(den);
    host.in.quality = quality;
    // One time unit is one frame at 30 a second: frame 45 of a sequence and --time 1.5 both come
    // to a current_time of 45.
    host.in.time_scale = 30;
    host.in.time_step = 1;
    // Layers are reduced by the same fraction as the input, so they still line up with the frame.
    host.layerScaleNum = num;
    host.layerScaleDen = den;
    const int32_t frameWidth = ScaledExtent(input.width, num, den);
    const int32_t frameHeight = ScaledExtent(input.height, num, den);
    // The output buffer and the scaled input are sized from these numbers, so an empty frame is
    // turned away before either is made.
    if (frameWidth <= 0 || frameHeight <= 0)
        return finish(Usage(err, "render", "the down-sampled frame would be empty"));

    // Descriptor 2 is standard error, where the line is drawn. Both ends of the range are
    // rendered, so 0..23 counts 24 frames.
    ProgressLine progress(!quiet && isatty(2) != 0, lastFrame - firstFrame + 1);
    // Frame N is written on the writer's thread while frame N + 1 renders.
    FrameWriter writer(WritePng);
    int32_t pendingFrame = -1;  // the frame handed to the writer and not yet looked at
    // Remembered apart from the host's time, because by the time the write is looked at
    // current_time already belongs to the next frame.
    int32_t pendingTime = 0;
    // Counts frames whose write has been confirmed, not those merely handed over.
    int32_t written = 0;
    // Waits for the frame being written; false (after the message) when it failed.
    auto collect = [&]() {
        // Nothing waiting counts as success, so this can be called on any way out, including
        // before the first frame.
        if (pendingFrame < 0)
            return true;
        const int32_t frame = pendingFrame;
        // Cleared before the wait, so a failed write is reported once and a later call finds
        // nothing left to do.
        pendingFrame = -1;
        std::string writeError;
        if (!writer.Finish(&writeError)) {
            progress.End();
            // After a stop signal a failed write is put down to the signal, and the frame is named
            // instead of the writer's error.
            if (g_hostStopRequested.load() != 0)
                err << "fxhost render: interrupted; frame " << frame << " not written\n";
            else
                err << "fxhost render: " << writeError << "\n";
            return false;
        }
        ++written;
        const std::string path = sequence ? FrameFileName(outputPath, frame) : outputPath;
        // On a terminal a sequence shows its progress line instead of a line per frame.
        if (!quiet && (!sequence || !progress.Shown()))
            out << path << " (" << frameWidth << " x " << frameHeight << ", time " << pendingTime << "/"
                << host.in.time_scale << " s)\n";
        if (sequence)
            progress.Frame(written);
        return true;
    };
    // Follows a collect that returned false and has already printed its message. It only picks the
    // status: 128 plus the signal after a stop, otherwise 1.
    auto stopped = [&]() { return finish(g_hostStopRequested.load() != 0 ? InterruptedStatus() : kExitModuleError); };

    // At full size the module reads the input picture itself: no copy of the frame.
    HostImage scaledInput;
    // Without --frames both ends are 0, so the body runs once.
    for (int32_t frame = firstFrame; frame <= lastFrame; ++frame) {
        // The frame already handed to the writer is seen through to its end before the stop is
        // reported, so it is either whole and counted or named as not written.
        if (g_hostStopRequested.load() != 0) {
            if (!collect())
                return stopped();
            progress.End();
            err << "fxhost render: interrupted before frame " << frame << "\n";
            return finish(InterruptedStatus());
        }
        // A clip's frame, and the layers' frames.
        if (inputSource.clip && frame != firstFrame) {
            HostImage next;
            // Points, keys and the frame size were all worked out from the first picture, so a
            // frame of another size cannot take its place. When the read succeeds and only the
            // size differs, error is still empty, which is how the message below is chosen.
            if (!ReadPng(inputSource.PathAt(frame), &next, &error) || !SamePictureSize(next, input)) {
                // The result is not needed, since this path ends with status 1 anyway. The call
                // still matters: it waits for the previous frame and reports it.
                collect();
                progress.End();
                if (error.empty())
                    error = inputSource.PathAt(frame) + " is " + std::to_string(next.width) + " x " +
                            std::to_string(next.height) + ", not " + std::to_string(input.width) + " x " +
                            std::to_string(input.height) + " as the first frame";
                err << "fxhost render: " << error << "\n";
                return finish(kExitModuleError);
            }
            input = std::move(next);
            // Emptying the scaled copy forces the scaling below to run again. A still input never
            // comes here, so its one scaled copy serves the whole sequence.
            scaledInput = HostImage();
        }
        for (const auto& [index, source] : layerClips) {
            if (frame == firstFrame)
                continue;
            // Replaces the picture the host already holds for this layer. Its size is not compared
            // with the first one.
            if (!ReadPng(source.PathAt(frame), &host.layers[index], &error)) {
                collect();
                progress.End();
                err << "fxhost render: " << error << "\n";
                return finish(kExitModuleError);
            }
        }
        if (num != den && scaledInput.pixels.empty())
            scaledInput = ScaleImage(input, frameWidth, frameHeight);
        // With equal numerator and denominator, even written as 2/2, the full-size picture is
        // used. Whichever picture is chosen must not be changed before the render list is cleared.
        HostWorld inputWorld = WorldOfImage(num == den ? input : scaledInput);

        // A frame still with the writer counts as done for display, so the progress does not drop
        // back while its write is open.
        const int32_t done = written + (pendingFrame >= 0 ? 1 : 0);
        // done is copied because it belongs to this turn of the loop; progress is held by
        // reference and belongs to this function, so the callback is removed straight after the
        // render.
        host.onProgress = [&progress, done](int32_t count, int32_t total) { progress.Working(done, count, total); };
        // Runs before the render and touches only the settings that have keys; the others keep
        // what --set or the effect's defaults gave them.
        for (const auto& [index, list] : keys)
            ApplyKeys(*host.params[static_cast<size_t>(index)], list, frame);
        // The frame's time in the units the checkouts use: frame F of a sequence is at F / 30 s.
        host.in.current_time = sequence ? frame : static_cast<int32_t>(std::nearbyint(seconds * 30.0));

        // A new picture for each frame, because the previous one was moved into the writer and may
        // still be on its way to the disk.
        HostImage frameOutput;
        frameOutput.width = frameWidth;
        frameOutput.height = frameHeight;
        // Starts fully transparent black, so pixels the module leaves alone have a known value.
        frameOutput.pixels.assign(static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight),
                                  ArgbPixel(0, 0, 0, 0));
        HostWorld outputWorld = WorldOfImage(frameOutput);
        // Zeroed for each frame, so the warnings below speak of this frame alone.
        host.checkouts = host.checkins = host.checkoutsOffTime = 0;
        // The list refers to inputWorld, a local of this turn, so it is cleared right after the
        // call and before any of the returns below.
        host.PrepareRenderList(frameWidth, frameHeight, &inputWorld);
        const int32_t code = host.Call(HostCommand::Render, &outputWorld);
        host.ClearRenderList();
        host.onProgress = nullptr;
        // Messages start on a line of their own; a frame that went well keeps the progress line.
        const bool interrupted = g_hostStopRequested.load() != 0;
        // Anything about to be printed needs the progress line finished first. A single render
        // always finishes it, since it prints a line for its file.
        if (interrupted || code != 0 || !host.DisplayedMessage().empty() || host.checkouts != host.checkins ||
            host.checkoutsOffTime != 0 || !sequence)
            progress.End();
        // Printed now but acted on only after the previous frame has been collected, so that frame
        // is not lost to a message about this one.
        const bool shown = ShowModuleMessage(host, err);
        // An uneven count is a warning and leaves the status alone.
        if (host.checkouts != host.checkins)
            err << "fxhost render: warning: " << host.checkouts << " parameter checkouts but " << host.checkins
                << " check-ins\n";
        if (host.checkoutsOffTime != 0)
            err << "fxhost render: warning: " << host.checkoutsOffTime << " checkouts of frame " << frame
                << " asked for time " << host.offTime << ", not " << host.in.current_time << "\n";
        // The writer takes one frame at a time, so the previous one has to be finished before
        // Start is called below. Its failure is also reported ahead of any failure of this frame.
        if (!collect())
            return stopped();
        // The signal is read again because it may have come while the previous write was being
        // waited for. This frame is then dropped even if it was rendered completely.
        if (interrupted || g_hostStopRequested.load() != 0) {
            err << "fxhost render: interrupted; frame " << frame << " not written\n";
            return finish(InterruptedStatus());
        }
        if (code != 0) {
            err << "fxhost render: render of frame " << frame << " failed (error " << code << ")\n";
            return finish(kExitModuleError);
        }
        // A message fails the render even with code 0, the same rule CallFailed applies elsewhere,
        // and the picture is not written.
        if (shown)
            return finish(kExitModuleError);
        // The pixels are moved, not copied; frameOutput and the world made on it must not be used
        // after this.
        writer.Start(sequence ? FrameFileName(outputPath, frame) : outputPath, std::move(frameOutput));
        pendingFrame = frame;
        pendingTime = host.in.current_time;
    }
    // The loop leaves the last frame with the writer. Without this wait its failure would go
    // unseen and the exit status would be 0.
    if (!collect())
        return stopped();
    progress.End();
    return finish(kExitOk);
}

int CmdBanners(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    std::string dir;
    while (args.More()) {
        const std::string option = args.Next();
        if (option == "--output") {
            if (!OptionValue(args, "banners", option, &dir, err))
                return kExitUsage;
        } else {
            if (const int status = OtherOption(host, args, "banners", option, err); status != kExitOk)
                return status;
        }
    }
    if (dir.empty())
        return Usage(err, "banners", "--output DIR is needed");
    struct stat info {};
    // The folder has to exist already; it is not made here. A path that cannot be examined gets
    // the same message.
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Usage(err, "banners", "\"" + dir + "\" is not a folder");
    if (host.system == nullptr) {
        err << "fxhost banners: the module lends no window surfaces\n";
        return kExitModuleError;
    }
    if (const int status = SetUpEffect(host, err); status != kExitOk)
        return status;

    int drawn = 0;
    int status = kExitOk;
    for (size_t i = 1; i < host.params.size() && status == kExitOk; ++i) {
        const HostParamDef& def = *host.params[i];
        // Banners are the parameters that carry no data; settings with a value are passed over.
        if (def.param_type != static_cast<int32_t>(HostParamType::NoData))
            continue;
        // One row of the effect-controls window, wider than the picture, as the host lays it out.
        const int16_t rowWidth = 300;
        // A height that is zero or negative would give an empty window, so 20 rows are used in its
        // place.
        const int16_t rowHeight = def.ui_height > 0 ? def.ui_height : 20;
        void* window = host.system->createSurfaceWindow(rowWidth, rowHeight);
        // Folding a missing window into a null device context leaves one test for both failures;
        // the window is destroyed only if it was made.
        void* dc = window != nullptr ? host.system->getWindowDc(window) : nullptr;
        if (dc == nullptr) {
            err << "fxhost banners: cannot make the effect-controls window\n";
            if (window != nullptr)
                host.system->destroySurfaceWindow(window);
            status = kExitModuleError;
            break;
        }
        // Lent to the host for the length of the event and set back to null once the window is
        // gone, so no later call meets a dead handle.
        host.effectWindow = window;
        host.effectWindowDc = dc;

        HostContextRecord context{0x43545854u, kWindowTypeEffect, 1};
        // The event holds a pointer to this pointer, so both it and the record have to stay alive
        // until the call has returned.
        HostContextRecord* contextPointer = &context;
        HostEventRecord event;
        // Fields that are not set below are zero for the module, evt_out_flags among them, so
        // "handled" shows up only if the module sets it.
        std::memset(&event, 0, sizeof(event));
        event.contextH = &contextPointer;
        event.e_type = kEventDraw;
        event.effect_win.index = static_cast<int32_t>(i);
        event.effect_win.area = kEffectAreaControl;
        // The height stands before the width here, the reverse of the order createSurfaceWindow
        // takes.
        event.effect_win.current_frame = HostShortRect{0, 0, rowHeight, rowWidth};
        const int32_t code = host.Call(HostCommand::Event, nullptr, &event);
        const int32_t handled = event.evt_out_flags;

        // Room for the whole row: a height of 20 gives 300 x 20 = 6000 pixels. The size is passed
        // along as the limit for the read.
        std::vector<uint32_t> surface(static_cast<size_t>(rowWidth) * static_cast<size_t>(rowHeight));
        int32_t w = 0, h = 0;
        const int32_t count = host.system->readSurfaceWindow(window, surface.data(),
                                                             static_cast<int32_t>(surface.size()), &w, &h);
        // Released in the reverse order of making, after the pixels have been read but before any
        // result is judged, so the error paths below have nothing left to free.
        host.system->releaseWindowDc(window, dc);
        host.system->destroySurfaceWindow(window);
        host.effectWindow = nullptr;
        host.effectWindowDc = nullptr;

        if (CallFailed(host, code, err)) {
            status = ModuleFailed(host, "draw event", code, err);
            break;
        }
        // The count has to agree with the reported size and fit the buffer, since the loop below
        // reads that many entries from it.
        if (count != w * h || count > static_cast<int32_t>(surface.size())) {
            err << "fxhost banners: cannot read the window\n";
            status = kExitModuleError;
            break;
        }
        HostImage picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(static_cast<size_t>(count));
        for (int32_t p = 0; p < count; ++p) {
            // The surface keeps red in the lowest byte: 0x0080FF becomes red 255, green 128, blue
            // 0. Its top byte is not used, and alpha is set to 255 to make the picture opaque.
            const uint32_t c = surface[static_cast<size_t>(p)];
            picture.pixels[static_cast<size_t>(p)] =
                ArgbPixel(255, static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                          static_cast<uint8_t>((c >> 16) & 0xFF));
        }
        // The number is the parameter's index and not a running count, so gaps between file names
        // are normal.
        const std::string path = dir + "/banner_" + std::to_string(i) + ".png";
        std::string error;
        if (!WritePng(path, picture, &error)) {
            err << "fxhost banners: " << error << "\n";
            status = kExitModuleError;
            break;
        }
        out << path << " (parameter " << i << ", " << w << " x " << h << ", " << ((handled & kEventOutHandled) ? "handled" : "not handled") << ")\n";
        ++drawn;
    }
    if (status == kExitOk) {
        // Asked after the windows have been destroyed, so what is still counted was left by the
        // drawing. It is a warning and does not change the status.
        const int32_t live = host.system->liveDrawingObjects();
        if (live != 0)
            err << "fxhost banners: warning: " << live << " drawing objects left alive\n";
        if (drawn == 0)
            err << "fxhost banners: the effect has no banner parameters\n";
    }
    // Failures inside the loop leave by break rather than by return, so the setdown is reached on
    // each path after a successful setup.
    host.Call(HostCommand::GlobalSetdown);
    return status;
}

// Needs no module.
int CmdSample(Args& args, std::ostream& out, std::ostream& err)
{
    std::string path;
    int32_t blur = 0;
    bool tinted = false;
    // A made-up colour parameter, so that SetParamValue reads --tint with the same rules as a
    // colour given to "render --set".
    HostParamDef tint;
    std::memset(static_cast<void*>(&tint), 0, sizeof(tint));
    tint.param_type = static_cast<int32_t>(HostParamType::Color);
    std::snprintf(tint.name, sizeof(tint.name), "--tint");
    bool gradient = false;
    // Copied while tint is still blank, which gives both ends the colour type. They carry the name
    // "--tint" as well, and a bad gradient is therefore reported with a message of its own instead
    // of error.
    HostParamDef gradientFrom = tint, gradientTo = tint;
    while (args.More()) {
        const std::string option = args.Next();
        std::string value, error;
        if (option == "--output") {
            if (!OptionValue(args, "sample", option, &path, err))
                return kExitUsage;
        } else if (option == "--blur") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            char* end = nullptr;
            const long radius = std::strtol(value.c_str(), &end, 10);
            // The same checks as for --fail-alloc, except that 0 is allowed here and means no
            // blur.
            if (value.empty() || *end != '\0' || radius < 0 || radius > 200)
                return Usage(err, "sample", "--blur takes a radius of 0 to 200 pixels, not \"" + value + "\"");
            blur = static_cast<int32_t>(radius);
        } else if (option == "--tint") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            // The size arguments matter for points; a colour has no use for them, so 1 x 1 fills
            // the places.
            if (!SetParamValue(tint, value, 1, 1, &error))
                return Usage(err, "sample", error);
            tinted = true;
        } else if (option == "--gradient") {
            if (!OptionValue(args, "sample", option, &value, err))
                return kExitUsage;
            // Cut at the first "..": in "#ff4000..#2060ff" it is found at 7, so the ends are the 7
            // characters before it and everything from 9 on.
            const size_t dots = value.find("..");
            if (dots == std::string::npos || !SetParamValue(gradientFrom, value.substr(0, dots), 1, 1, &error) ||
                !SetParamValue(gradientTo, value.substr(dots + 2), 1, 1, &error))
                return Usage(err, "sample", "--gradient takes two colours as FROM..TO, not \"" + value + "\"");
            gradient = true;
        } else {
            return Usage(err, "sample", "unknown option \"" + option + "\"");
        }
    }
    if (path.empty())
        return Usage(err, "sample", "--output is needed");
    int status = kExitOk;
    if (!OutputUsable("sample", path, err, &status))
        return status;
    // Blur comes first and tint after it, applied to the ramp or the sample alike, so the three
    // options can be combined.
    HostImage picture = BlurImage(
        gradient ? MakeGradientPicture(gradientFrom.u.cd.value, gradientTo.u.cd.value) : MakeSamplePicture(), blur);
    if (tinted)
        picture = TintImage(picture, tint.u.cd.value);
    std::string error;
    if (!WritePng(path, picture, &error)) {
        err << "fxhost sample: " << error << "\n";
        return kExitModuleError;
    }
    out << path << " (" << kSampleWidth << " x " << kSampleHeight << ")\n";
    return kExitOk;
}

// One row of the command table: what is typed, what its help prints and what runs it.
struct Command {
    const char* name;
    const char* help;
    int (*run)(ModuleHost&, Args&, std::ostream&, std::ostream&);  // null: needs no module
};

// Supplies lookup and help. The list in kMainHelp and the one in the "a command is needed" message
// are separate texts, so a new row needs a line in each of them too.
const Command kCommands[] = {
    {"about", kAboutHelp, CmdAbout},       {"info", kInfoHelp, CmdInfo},
    {"options", kOptionsHelp, CmdOptions}, {"params", kParamsHelp, CmdParams},
    {"render", kRenderHelp, CmdRender},    {"banners", kBannersHelp, CmdBanners},
    {"sample", kSampleHelp, nullptr},
};

// Matches the whole name exactly. The result points into the constant table and is never freed;
// null means no such command.
const Command* FindCommand(const std::string& name)
{
    for (const Command& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// "fxhost help [COMMAND | advanced]".
int CmdHelp(Args& args, std::ostream& out, std::ostream& err)
{
    if (!args.More()) {
        out << kMainHelp;
        return kExitOk;
    }
    const std::string topic = args.Next();
    // "fxhost help --help" shows the main help instead of being looked up as a command.
    if (topic == "--help" || topic == "-h") {
        out << kMainHelp;
        return kExitOk;
    }
    if (args.More())
        return Usage(err, "help", "takes one command name, not \"" + args.Peek() + "\" too");
    // Handled before the lookup, because "advanced" is a topic and has no row in the table.
    if (topic == "advanced") {
        out << kAdvancedHelp;
        return kExitOk;
    }
    const Command* command = FindCommand(topic);
    if (command == nullptr)
        return Usage(err, "help", "no command \"" + topic + "\"");
    out << command->help;
    return kExitOk;
}

// The effect's name and version, from its property list and the version word of GLOBAL_SETUP.
int ShowVersion(ModuleHost& host, std::ostream& out, std::ostream& err)
{
    const int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    // The word is split into fields from the top: 13 bits, then 4, 4 and the lowest 9. 0x91804
    // prints as 1.2.3.4. Bits 9 and 10 are not shown.
    const uint32_t v = host.out.my_version;
    out << host.properties.name << " " << ((v >> 19) & 0x1FFF) << "." << ((v >> 15) & 0xF) << "." << ((v >> 11) & 0xF)
        << "." << (v & 0x1FF) << "\n";
    host.Call(HostCommand::GlobalSetdown);
    return kExitOk;
}

int RunCommandLine(Args& args, std::ostream& out, std::ostream& err)
{
    std::string modulePath = FX_DEFAULT_MODULE;
    TestingOptions testing;
    bool version = false;
    // Ends at the first item without a leading '-', which is the command name; what follows is
    // left in args for the command.
    while (args.More() && args.Peek().rfind("-", 0) == 0) {
        const std::string option = args.Next();
        std::string value;
        // Answered at once, so options after it are not examined.
        if (option == "--help" || option == "-h") {
            out << kMainHelp;
            return kExitOk;
        }
        if (option == "--version") {
            if (!TakesNoValue(args, "", option, err))
                return kExitUsage;
            version = true;
        } else if (option == "--module") {
            if (!OptionValue(args, "", option, &value, err))
                return kExitUsage;
            if (value.empty())
                return Usage(err, "", "--module needs a file name");
            modulePath = value;
        } else if (int status = kExitOk; TakeTestingOption(args, "", option, &testing, err, &status)) {
            // The option was recognised but its value was bad, and the message has been printed.
            if (status != kExitOk)
                return status;
        } else {
            return Usage(err, "", "unknown option \"" + option + "\"");
        }
    }
    // Stays null with --version alone; the choice further down tests version first and so never
    // follows the null pointer.
    const Command* command = nullptr;
    if (!version) {
        if (!args.More())
            return Usage(err, "", "a command is needed (render, params, sample, options, about, info, banners)");
        const std::string name = args.Next();
        // "help" is not in the table, so it has to be caught before the lookup reports it as
        // unknown.
        if (name == "help")
            return CmdHelp(args, out, err);
        command = FindCommand(name);
        if (command == nullptr)
            return Usage(err, "", "unknown command \"" + name + "\"");
        // Decided before the module is loaded, so a command's help can be read even where there is
        // no module to load.
        if (WantsHelp(args)) {
            out << command->help;
            return kExitOk;
        }
        // A null function marks the command that works without a module; its options go straight
        // to CmdSample.
        if (command->run == nullptr)
            return CmdSample(args, out, err);
    } else if (args.More()) {
        return Usage(err, "", "--version takes no command");
    }
    ModuleHost host;
    std::string error;
    if (!host.Load(modulePath, &error)) {
        err << "fxhost: " << error << "\n";
        return kExitModuleError;
    }
    // Has to wait until after Load, since --fail-alloc needs the module's system object, and has
    // to come before the first call so the chosen host id is seen from the beginning.
    if (const int status = ApplyTestingOptions(host, testing, "", err); status != kExitOk)
        return status;
    const int status = version ? ShowVersion(host, out, err) : command->run(host, args, out, err);
    // Zero is below the first count the option accepts. It is sent while the module is still
    // loaded, so an allocation failure still outstanding does not carry over into the closing down
    // of the host.
    if (host.system != nullptr)
        host.system->failAllocation(0);
    return status;
}

}  // namespace

int RunFxhost(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    Args args;
    try {
        // Starts at 1 to pass over the program's own name. The copying is inside the try, so
        // running out of memory here is reported like anywhere else.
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
        // Other system errors are shown in their own words; the status is 1 in either case.
        err << "fxhost: " << (memory ? std::string("out of memory") : e.what()) << "\n";
        return kExitModuleError;
    }
}

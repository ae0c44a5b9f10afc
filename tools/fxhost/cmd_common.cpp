#include "cmd_common.h"
#include "settings_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "param_values.h"
#include "sequence.h"

#ifndef _WIN32
#include "replace_file.h"
#endif

// 128 + the signal that stopped the run (130 for Ctrl-C).
int InterruptedStatus()
{
    const int signal = g_hostStopRequested.load();
    return 128 + (signal > 0 ? signal : 2);
}

std::string Args::Next()
{
    attached.reset();
    std::string item = items[at++];
    // The short forms.
    if (item == "-i")
        return "--input";
    if (item == "-o")
        return "--output";
    const size_t eq = item.find('=');
    if (item.rfind("--", 0) == 0 && eq != std::string::npos) {
        attached = item.substr(eq + 1);
        item.resize(eq);
    }
    return item;
}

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
    const std::string who = command.empty() ? "fxhost" : "fxhost " + command;
    err << who << ": " << message << "\nsee '" << who << " --help'\n";
    return kExitUsage;
}

// Takes the value of an option that needs one.
bool OptionValue(Args& args, const std::string& command, const std::string& option, std::string* value,
                 std::ostream& err)
{
    if (args.attached) {
        *value = *args.attached;
        return true;
    }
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
    if (!args.attached)
        return true;
    Usage(err, command, option + " takes no value");
    return false;
}

namespace {

bool EndsWithPng(const std::string& path)
{
    return path.size() >= 5 && LowerCase(path.substr(path.size() - 4)) == ".png" && path[path.size() - 5] != '/';
}

}  // namespace

// An output that can be written: a .png name, and (where the system tells) not a folder, pipe or
// device. False after the message.
bool OutputUsable(const std::string& command, const std::string& path, std::ostream& err, int* status)
{
    if (!EndsWithPng(path)) {
        *status = Usage(err, command, "the output is written as PNG: its name must end in .png, not \"" + path + "\"");
        return false;
    }
#ifndef _WIN32
    std::string target, reason;
    if (!FxReplaceTarget(path, &target, &reason)) {
        err << "fxhost " << command << ": cannot write " << path << ": " << reason << "\n";
        *status = kExitModuleError;
        return false;
    }
#endif
    return true;
}

void WarnIfSettingsUnreadable(const std::string& command, std::ostream& err)
{
#ifndef _WIN32
    std::string reason;
    if (!FxSettingsReadable(&reason))
        err << "fxhost " << command << ": warning: cannot read the settings file " << FxSettingsFilePath() << ": "
            << reason << "; the default options are used\n";
#else
    (void)command;
    (void)err;
#endif
}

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
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%x", value);
    return buffer;
}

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
    const bool shown = ShowModuleMessage(host, err);
    return code != 0 || shown;
}

int ModuleFailed(const ModuleHost&, const char* command, int32_t code, std::ostream& err)
{
    if (code != 0)
        err << "fxhost: " << command << " failed (error " << code << ")\n";
    else
        err << "fxhost: " << command << " reported a problem\n";
    return kExitModuleError;
}

// Takes --host-id or --fail-alloc with its value; false for any other option. *status is 2 after
// a bad value.
bool TakeTestingOption(Args& args, const std::string& command, const std::string& option, TestingOptions* options,
                       std::ostream& err, int* status)
{
    if (option != "--host-id" && option != "--fail-alloc")
        return false;
    std::string value;
    *status = kExitUsage;
    if (!OptionValue(args, command, option, &value, err))
        return true;
    if (option == "--fail-alloc") {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < 1 || n > 1000000) {
            Usage(err, command, "--fail-alloc takes a count from 1, not \"" + value + "\"");
            return true;
        }
        options->failAlloc = static_cast<int32_t>(n);
    } else {
        if (value.size() != 4) {
            Usage(err, command, "--host-id takes four characters, not \"" + value + "\"");
            return true;
        }
        options->hostId = static_cast<int32_t>((uint32_t(uint8_t(value[0])) << 24) | (uint32_t(uint8_t(value[1])) << 16) |
                                               (uint32_t(uint8_t(value[2])) << 8) | uint32_t(uint8_t(value[3])));
    }
    *status = kExitOk;
    return true;
}

// Hands the testing options to the host and the module before the first call.
int ApplyTestingOptions(ModuleHost& host, const TestingOptions& options, const std::string& command, std::ostream& err)
{
    if (options.hostId)
        host.in.appl_id = *options.hostId;
    if (options.failAlloc) {
        if (host.system == nullptr)
            return Usage(err, command, "the module takes no --fail-alloc");
        host.system->failAllocation(*options.failAlloc);
    }
    return kExitOk;
}

// An option of no command: a testing option (applied at once) or a usage error.
std::string DidYouMean(const std::string& wanted, const std::vector<std::string>& candidates)
{
    // The start of a name ("Gel" for "Gel/Matte Layer"), else a slip of a key or two: at most a
    // third of the letters wrong.
    std::vector<std::string> nearest;
    if (wanted.size() >= 3)
        for (const std::string& candidate : candidates)
            if (nearest.empty() && LowerCase(candidate).rfind(LowerCase(wanted), 0) == 0)
                nearest.push_back(candidate);
    if (nearest.empty())
        nearest = NearestNames(wanted, candidates, 1, std::max<size_t>(1, wanted.size() / 3));
    return nearest.empty() ? std::string() : " (did you mean \"" + nearest.front() + "\"?)";
}

int UnknownOption(const std::string& command, const std::string& option, const std::vector<std::string>& known,
                  std::ostream& err)
{
    std::vector<std::string> names = known;
    for (const char* always : {"--help", "--host-id", "--fail-alloc"})
        names.emplace_back(always);
    if (command.empty())
        for (const char* top : {"--version", "--module"})
            names.emplace_back(top);
    return Usage(err, command, "unknown option \"" + option + "\"" + DidYouMean(option, names));
}

int OtherOption(ModuleHost& host, Args& args, const std::string& command, const std::string& option,
                const std::vector<std::string>& known, std::ostream& err)
{
    TestingOptions options;
    int status = kExitOk;
    if (!TakeTestingOption(args, command, option, &options, err, &status))
        return UnknownOption(command, option, known, err);
    return status != kExitOk ? status : ApplyTestingOptions(host, options, command, err);
}

// The options of a command that takes none but the testing options.
int NoOptionsBut(ModuleHost& host, Args& args, const std::string& command, std::ostream& err)
{
    while (args.More()) {
        if (args.Peek().rfind("--", 0) != 0)
            return Usage(err, command, "unexpected argument \"" + args.Peek() + "\"");
        const std::string option = args.Next();
        if (const int status = OtherOption(host, args, command, option, {}, err); status != kExitOk)
            return status;
    }
    return kExitOk;
}

// GLOBAL_SETUP and PARAMS_SETUP, as a host does before it lists or renders.
int SetUpEffect(ModuleHost& host, std::ostream& err)
{
    int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    code = host.Call(HostCommand::ParamsSetup);
    if (CallFailed(host, code, err)) {
        ModuleFailed(host, "parameter setup", code, err);
        host.Call(HostCommand::GlobalSetdown);
        return kExitModuleError;
    }
    return kExitOk;
}

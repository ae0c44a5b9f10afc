#pragma once
// What the fxhost commands share: the command line, usage errors, the module's answers and the
// testing options. Each command lives in its own cmd_NAME.cpp file; commands.cpp picks one.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "module_host.h"

constexpr int kExitOk = 0;
constexpr int kExitModuleError = 1;
constexpr int kExitUsage = 2;

// 128 + the signal that stopped the run (130 for Ctrl-C).
int InterruptedStatus();

// The command line, with '--opt=value' split into the option and its value.
struct Args {
    std::vector<std::string> items;
    size_t at = 0;
    std::optional<std::string> attached;  // the value given with '=' to the option taken last

    bool More() const { return at < items.size(); }
    const std::string& Peek() const { return items[at]; }
    std::string Next();
};

// True when -h or --help is among the arguments not yet taken.
bool WantsHelp(const Args& args);

// A wrong command line: one line saying what is wrong and where the help is; returns 2.
int Usage(std::ostream& err, const std::string& command, const std::string& message);

// Takes the value of an option that needs one; false after the message.
bool OptionValue(Args& args, const std::string& command, const std::string& option, std::string* value,
                 std::ostream& err);

// False after the message when an option without a value was given one ('--quiet=yes').
bool TakesNoValue(const Args& args, const std::string& command, const std::string& option, std::ostream& err);

// An output that can be written: a .png name, and (where the system tells) not a folder, pipe or
// device. False after the message, with the exit status in *status.
bool OutputUsable(const std::string& command, const std::string& path, std::ostream& err, int* status);

bool ParseOnOff(const std::string& text, bool* on);

// Warns when the settings store exists but cannot be read: the module then runs with the default
// options.
void WarnIfSettingsUnreadable(const std::string& command, std::ostream& err);

// "0x..." of value.
std::string Hex(uint32_t value);

// The stored option bits in words: "0x3 (multiprocessing on, mmx on)".
std::string OptionText(int32_t bits);

// Prints what the module asked the host to display; true when there was such a message.
bool ShowModuleMessage(const ModuleHost& host, std::ostream& err);

// Prints the module's message, if any; true when the call failed or the module reported a problem.
bool CallFailed(const ModuleHost& host, int32_t code, std::ostream& err);

// Says that the module's call failed; returns 1.
int ModuleFailed(const ModuleHost& host, const char* command, int32_t code, std::ostream& err);

// The testing options of 'fxhost help advanced'. They go before the command or among its options.
struct TestingOptions {
    std::optional<int32_t> hostId;
    std::optional<int32_t> failAlloc;
};

// Takes --host-id or --fail-alloc with its value; false for any other option. *status is 2 after
// a bad value.
bool TakeTestingOption(Args& args, const std::string& command, const std::string& option, TestingOptions* options,
                       std::ostream& err, int* status);

// Hands the testing options to the host and the module before the first call.
int ApplyTestingOptions(ModuleHost& host, const TestingOptions& options, const std::string& command, std::ostream& err);

// " (did you mean "NAME"?)" with the candidate nearest to wanted, or "" when none is near.
std::string DidYouMean(const std::string& wanted, const std::vector<std::string>& candidates);

// The usage error of an option the command does not know, with the known one nearest to it
// (known: the command's own options; the help and testing options count for all).
int UnknownOption(const std::string& command, const std::string& option, const std::vector<std::string>& known,
                  std::ostream& err);

// An option of no command: a testing option (applied at once) or a usage error that names the
// nearest of known, the command's own options.
int OtherOption(ModuleHost& host, Args& args, const std::string& command, const std::string& option,
                const std::vector<std::string>& known, std::ostream& err);

// The options of a command that takes none but the testing options.
int NoOptionsBut(ModuleHost& host, Args& args, const std::string& command, std::ostream& err);

// GLOBAL_SETUP and PARAMS_SETUP, as a host does before it lists or renders; after a failure the
// module is set down again.
int SetUpEffect(ModuleHost& host, std::ostream& err);

// The commands and their help texts.
extern const char kAboutHelp[];
extern const char kInfoHelp[];
extern const char kOptionsHelp[];
extern const char kParamsHelp[];
extern const char kRenderHelp[];
extern const char kSampleHelp[];
extern const char kBannersHelp[];
int CmdAbout(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err);
int CmdInfo(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err);
int CmdOptions(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err);
int CmdParams(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err);
int CmdRender(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err);
int CmdBanners(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err);
// Needs no module.
int CmdSample(Args& args, std::ostream& out, std::ostream& err);
// --version: the effect's name and version.
int ShowVersion(ModuleHost& host, std::ostream& out, std::ostream& err);

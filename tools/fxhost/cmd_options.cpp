// fxhost options: the effect's options dialog, answered.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cmd_common.h"
#include "settings/settings_store.h"
#include "settings_registry.h"

namespace {

// Options dialog (resource 200) controls.
constexpr uint16_t kOptionsDialog = 200;
// The two box numbers serve as keys in CmdOptions' map and go to the module unchanged, so they
// must match the controls of dialog 200.
constexpr int32_t kMultiprocessingBox = 101;
constexpr int32_t kMmxBox = 102;

}  // namespace

// Stands outside the unnamed namespace because cmd_common.h declares it extern; without that
// declaration a const array would be local to this file.
const char kOptionsHelp[] =
    "usage: fxhost options [--multiprocessing on|off] [--mmx on|off] [--cancel]\n\n"
    "Opens the effect's options dialog and answers it: the named boxes are set, then OK (or\n"
    "Cancel with --cancel). OK saves the options for later runs; the options are shown afterwards.\n\n"
    "  --multiprocessing on|off  render on all processors (--multiprocessing off)\n"
    "  --mmx on|off              the MMX option, stored and shown only (--mmx on)\n"
    "  --cancel                  close the dialog with Cancel: nothing changes (--cancel)\n";

int CmdOptions(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    // Holds the boxes named on the command line, by control number. A repeated option overwrites
    // its entry, so "--mmx on --mmx off" leaves {102: 0}; a box not named has no entry and is not
    // part of the answer.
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
            // A testing option takes effect on the host here, ahead of the first module call
            // below; any other option ends in a usage error.
            const int status =
                OtherOption(host, args, "options", option, {"--multiprocessing", "--mmx", "--cancel"}, err);
            if (status != kExitOk)
                return status;
        }
    }
    // Checked before global setup, so this return has nothing to set down.
    if (host.system == nullptr) {
        err << "fxhost options: the module cannot take a dialog answer\n";
        return kExitModuleError;
    }
    // A run reads the options at set-up and writes both of them at OK: two runs at once would undo
    // each other's change.
    const FxSettingsSession session;
    int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    // Parallel arrays: states[i] belongs to ids[i]. The map yields ascending numbers whatever the
    // order typed: "--mmx on --multiprocessing off" gives ids {101, 102} and states {0, 1}. With
    // no box named both are empty and the count passed is 0.
    std::vector<int32_t> ids, states;
    for (const auto& [id, state] : checks) {
        ids.push_back(id);
        states.push_back(state);
    }
    // The answer has to be in place before DoDialog, which is the call that uses it.
    host.system->setDialogAnswer(kOptionsDialog, ids.data(), states.data(), static_cast<int32_t>(ids.size()),
                                 cancel ? 1 : 0);
    code = host.Call(HostCommand::DoDialog);
    // Cleared before the result is looked at, so the answer is gone on the failure path too.
    host.system->clearDialogAnswers();
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "options dialog", code, err);
    out << (cancel ? "cancelled: nothing changed" : "saved") << "\n";
    // Read while the module is still set up, before GlobalSetdown; a negative value means there is
    // no global data, and the store is then not compared below.
    const int32_t bits = host.StoredOptionBits();
    out << "options: " << OptionText(bits) << "\n";
    host.Call(HostCommand::GlobalSetdown);
    // The module does not report a write that failed: the store, read back, tells.
    if (!cancel && bits >= 0 && ReadOptionBits() != static_cast<uint32_t>(bits)) {
        // Fallback wording, printed unless FxSettingsCanSave puts a more exact reason in its
        // place.
        std::string reason = "the store did not keep them";
#ifndef _WIN32
        FxSettingsCanSave(&reason);
#endif
        const std::string file = FxSettingsFilePath();
        err << "fxhost options: could not save the options" << (file.empty() ? "" : " to " + file) << ": " << reason
            << "\n";
        return kExitModuleError;
    }
    return kExitOk;
}

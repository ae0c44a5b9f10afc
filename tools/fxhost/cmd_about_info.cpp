// fxhost about, info and --version: what the effect says about itself.
#include <cstring>
#include <iostream>
#include <string>

#include "cmd_common.h"

const char kAboutHelp[] = "usage: fxhost about\n\nShows the effect's about text.\n";
const char kInfoHelp[] =
    "usage: fxhost info\n\nShows the effect's name, category and version and the options stored for it\n"
    "('fxhost help advanced' explains the host terms in it).\n";

int CmdAbout(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    if (const int status = NoOptionsBut(host, args, "about", err); status != kExitOk)
        return status;
    const int32_t code = host.Call(HostCommand::About);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "about", code, err);
    // The message is a fixed array that may be filled to its end without a terminator; the bounded
    // length keeps the copy inside it.
    std::string text(host.out.return_msg, strnlen(host.out.return_msg, sizeof(host.out.return_msg)));
    // The host shows a carriage return as a line end.
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    out << text;
    // The empty check comes first because back() is undefined on an empty string. An empty text
    // prints just a line end.
    if (text.empty() || text.back() != '\n')
        out << "\n";
    return kExitOk;
}

int CmdInfo(ModuleHost& host, Args& args, std::ostream& out, std::ostream& err)
{
    if (const int status = NoOptionsBut(host, args, "info", err); status != kExitOk)
        return status;
    WarnIfSettingsUnreadable("info", err);
    const int32_t code = host.Call(HostCommand::GlobalSetup);
    // Shown before the code is checked, so a message that comes with a failure is not lost. If
    // setup succeeds but brought a message, the details are still printed and the command ends
    // with kExitModuleError.
    const bool shown = ShowModuleMessage(host, err);
    if (code != 0)
        return ModuleFailed(host, "global setup", code, err);
    const uint32_t version = host.out.my_version;
    // The message has been dealt with above, so its flag is left out of the printed value.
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
    out << "options: " << OptionText(host.StoredOptionBits()) << "\n";
    // Pairs with the setup that succeeded; the failure path above returns without it.
    host.Call(HostCommand::GlobalSetdown);
    return shown ? kExitModuleError : kExitOk;
}

// The effect's name and version, from its property list and the version word of GLOBAL_SETUP.
int ShowVersion(ModuleHost& host, std::ostream& out, std::ostream& err)
{
    const int32_t code = host.Call(HostCommand::GlobalSetup);
    if (CallFailed(host, code, err))
        return ModuleFailed(host, "global setup", code, err);
    const uint32_t v = host.out.my_version;
    // Unpacks 13, 4, 4 and 9 bits; bits 9 and 10 are not printed. For example 0x118805 gives
    // 2.3.1.5.
    out << host.properties.name << " " << ((v >> 19) & 0x1FFF) << "." << ((v >> 15) & 0xF) << "." << ((v >> 11) & 0xF)
        << "." << (v & 0x1FF) << "\n";
    host.Call(HostCommand::GlobalSetdown);
    return kExitOk;
}

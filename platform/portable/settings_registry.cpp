// The settings store: registry-like keys and binary values in one text file.
#include "settings_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "replace_file.h"

// A handle carries a path and rights but no key data: queries and writes load the file afresh and
// look the path up again, so a handle stays usable after another program has rewritten the store.
struct SettingsKeyObject {
    std::string path;  // full path, root name first, e.g. "HKEY_LOCAL_MACHINE\Software\..."
    bool isRoot = false;
    bool writable = false;
};

namespace {

constexpr int32_t kErrorInvalidParameter = 87;
constexpr int32_t kErrorBadDb = 1009;  // the store's file is malformed: it is not overwritten

// The root handles are the addresses of these two objects; isRoot keeps FxRegCloseKey from
// deleting them and makes the value functions refuse them.
SettingsKeyObject gLocalMachine{"HKEY_LOCAL_MACHINE", true, true};
SettingsKeyObject gCurrentUser{"HKEY_CURRENT_USER", true, true};
std::mutex gMutex;  // one read-modify-write at a time within the process

struct Value {
    std::string name;
    uint32_t type = kRegBinary;
    std::vector<uint8_t> data;
};

struct Key {
    std::string path;
    std::vector<Value> values;
};

struct Store {
    std::vector<Key> keys;
};

enum class LoadResult { Ok, Missing, Refused };

// Ignores case for ASCII letters only, whatever the locale: "Size" equals "SIZE", while all other
// bytes must match exactly.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        const unsigned char lx = (x >= 'A' && x <= 'Z') ? static_cast<unsigned char>(x + 32) : x;
        const unsigned char ly = (y >= 'A' && y <= 'Z') ? static_cast<unsigned char>(y + 32) : y;
        if (lx != ly)
            return false;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads comma-separated pairs of hex digits with optional spaces around the commas: "0a, FF" gives
// 10 and 255. Blank text is a valid value of no bytes, which Save writes as a bare "hex:".
bool ParseBytes(const std::string& text, std::vector<uint8_t>* out)
{
    out->clear();
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return true;
    for (;;) {
        if (i + 2 > text.size())
            return false;
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
        while (i < text.size() && text[i] == ' ')
            ++i;
    }
}

// "name"=hex:..  or  "name"=hex(N):..
bool ParseValueLine(const std::string& line, Value* value)
{
    if (line.size() < 2 || line[0] != '"')
        return false;
    // Names have no escape form: the first quote after the opening one ends the name, which is why
    // CanWriteName refuses quotes.
    const std::size_t close = line.find('"', 1);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=')
        return false;
    value->name = line.substr(1, close - 1);
    std::string rest = line.substr(close + 2);
    if (rest.rfind("hex:", 0) == 0) {
        value->type = kRegBinary;
        rest = rest.substr(4);
    } else if (rest.rfind("hex(", 0) == 0) {
        // For "hex(4):01,00" end is 5, so the digit 4 becomes the type and "01,00" is left for
        // ParseBytes; "hex():" puts end at 4 and is refused.
        const std::size_t end = rest.find("):");
        if (end == std::string::npos || end == 4)
            return false;
        uint32_t type = 0;
        for (std::size_t i = 4; i < end; ++i) {
            const int d = HexDigit(rest[i]);
            // Checked before the multiplication: above 0x0FFFFFFF another digit would overflow 32
            // bits.
            if (d < 0 || type > 0x0FFFFFFFu)
                return false;
            type = type * 16 + static_cast<uint32_t>(d);
        }
        value->type = type;
        rest = rest.substr(end + 2);
    } else {
        return false;
    }
    return ParseBytes(rest, &value->data);
}

// Reads the store. Ok and Missing give the keys (none when missing); Refused leaves the store as it is
// and says why: a file that cannot be read, is no regular file (a named pipe would block the
// reader, a folder or a device is no store) or is malformed is never written over.
LoadResult Load(const std::string& path, Store* store, std::string* why = nullptr)
{
    store->keys.clear();
    if (path.empty())
        return LoadResult::Missing;
    std::string reason;
    auto refused = [&](const std::string& text) {
        store->keys.clear();
        if (why)
            *why = text;
        return LoadResult::Refused;
    };
    bool missing = false;
    const int fd = FxOpenForReading(path, &reason, &missing);
    if (fd < 0)
        return missing ? LoadResult::Missing : refused(reason);
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refused(std::strerror(error));
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    std::istringstream in(contents);
    std::string line;
    Key* current = nullptr;
    int number = 0;
    auto malformed = [&] { return refused("line " + std::to_string(number) + " is not a key or a value"); };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.size() < 3 || line.back() != ']')
                return malformed();
            Key key;
            key.path = line.substr(1, line.size() - 2);
            store->keys.push_back(std::move(key));
            current = &store->keys.back();
            continue;
        }
        Value value;
        if (!current || !ParseValueLine(line, &value))
            return malformed();
        current->values.push_back(std::move(value));
    }
    return LoadResult::Ok;
}

void MakeParentFolders(const std::string& path)
{
    // Starts at index 1 to pass over a leading slash and leaves out the last component:
    // "/a/b/settings" makes "/a" and "/a/b".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);  // an existing folder is fine
}

bool Save(const std::string& path, const Store& store, std::string* why = nullptr)
{
    if (path.empty()) {
        if (why)
            *why = "there is no settings location (neither FX_SETTINGS_FILE, XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::ostringstream text;
    text << "# Settings store of the Talmo effects. Keys in brackets, binary values as hex bytes.\n";
    for (const Key& key : store.keys) {
        text << '[' << key.path << "]\n";
        for (const Value& value : key.values) {
            text << '"' << value.name << "\"=";
            if (value.type == kRegBinary)
                text << "hex:";
            else {
                // The longest text, "hex(ffffffff):", takes 14 characters and a terminator.
                char type[16];
                std::snprintf(type, sizeof type, "hex(%x):", value.type);
                text << type;
            }
            for (std::size_t i = 0; i < value.data.size(); ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, "%02x", value.data[i]);
                text << (i ? "," : "") << byte;
            }
            text << '\n';
        }
    }
    const std::string contents = text.str();

    MakeParentFolders(path);
    std::string reason;
    if (!FxReplaceFile(path, contents.data(), contents.size(), &reason, true)) {
        if (why)
            *why = reason;
        return false;
    }
    return true;
}

// Holds an exclusive lock on the store's file (the file its links lead to) for one
// read-modify-write, so that programs writing the store at once do not undo each other's changes.
// Writes replace the file, so a lock taken on a file that was replaced meanwhile is let go and
// taken again on the new one. A file the lock had to make is removed again when no write replaced
// it (a full disk leaves no empty store behind). Where the file cannot be opened (a folder in its
// place, a file that cannot be read) the write goes ahead unlocked: it is refused there anyway.
class StoreLock {
public:
    explicit StoreLock(const std::string& path)
    {
        if (path.empty())
            return;
        MakeParentFolders(path);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string reason;
            if (!FxReplaceTarget(path, &target_, &reason))
                return;
            // Never waits in open: a named pipe in the file's place is no store to lock.
            const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
            created_ = false;
            fd_ = ::open(target_.c_str(), flags);
            if (fd_ < 0 && errno == ENOENT) {
                fd_ = ::open(target_.c_str(), flags | O_CREAT | O_EXCL, 0644);
                created_ = fd_ >= 0;
                if (fd_ < 0 && errno == EEXIST)
                    continue;
            }
            if (fd_ < 0)
                return;
            if (::fstat(fd_, &held_) != 0 || !S_ISREG(held_.st_mode)) {
                Release();
                return;
            }
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
            if (StillHeld())
                return;
            Release();
        }
    }
    ~StoreLock()
    {
        if (fd_ < 0)
            return;
        if (created_ && StillHeld())
            ::unlink(target_.c_str());  // made for the lock and never written
        Release();
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    bool StillHeld() const
    {
        struct stat now {};
        return ::stat(target_.c_str(), &now) == 0 && held_.st_dev == now.st_dev && held_.st_ino == now.st_ino;
    }
    void Release()
    {
        ::close(fd_);  // releases the lock
        fd_ = -1;
        created_ = false;
    }

    int fd_ = -1;
    bool created_ = false;
    std::string target_;
    struct stat held_ {};
};

// Answers a pointer into store.keys, valid only until a key is added.
Key* FindKey(Store& store, const std::string& path)
{
    for (Key& key : store.keys) {
        if (SameName(key.path, path))
            return &key;
    }
    return nullptr;
}

// Root path + '\' + subKey with empty components (doubled or trailing backslashes) dropped.
bool JoinPath(const SettingsKeyObject* root, const char* subKey, std::string* out)
{
    if (!root || !subKey)
        return false;
    std::string path = root->path;
    std::string part;
    // The terminator closes the last part just as a backslash does: "\A\\B\" under
    // HKEY_CURRENT_USER becomes "HKEY_CURRENT_USER\A\B", and an empty subKey gives the root's own
    // path.
    for (const char* c = subKey;; ++c) {
        if (*c == '\\' || *c == '\0') {
            if (!part.empty())
                path += '\\' + part;
            part.clear();
            if (*c == '\0')
                break;
        } else if (*c == '\n' || *c == '\r' || *c == ']' || *c == '[') {
            return false;  // would not survive the file's line format
        } else {
            part += *c;
        }
    }
    *out = path;
    return true;
}

// Refuses what ParseValueLine could not read back: a quote would end the name early and a line
// break would split the line.
bool CanWriteName(const char* name)
{
    for (const char* c = name; *c; ++c) {
        if (*c == '"' || *c == '\n' || *c == '\r')
            return false;
    }
    return true;
}

}  // namespace

RegKey FxHkeyLocalMachine()
{
    return &gLocalMachine;
}

RegKey FxHkeyCurrentUser()
{
    return &gCurrentUser;
}

// The environment is read on each call, so a change takes effect at the next operation. An
// XDG_CONFIG_HOME that is not absolute is passed over in favour of HOME. With none usable the
// result is empty, which Load takes as Missing and Save refuses.
std::string FxSettingsFilePath()
{
    const char* file = std::getenv("FX_SETTINGS_FILE");
    if (file && *file)
        return file;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/talmo-shimmerbar/settings";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/talmo-shimmerbar/settings";
    return std::string();
}

// The root may also be a key opened earlier, since its path is already full. On success the caller
// owns the handle and gives it back through FxRegCloseKey.
int32_t FxRegOpenKeyEx(RegKey root, const char* subKey, uint32_t options, uint32_t access, RegKey* result)
{
    (void)options;
    if (!result)
        return kErrorInvalidParameter;
    *result = nullptr;
    std::string path;
    if (!JoinPath(root, subKey, &path))
        return kErrorInvalidParameter;
    std::lock_guard<std::mutex> lock(gMutex);
    Store store;
    // No file lock is needed to read, as writers replace the file in one step. A missing or
    // malformed file leaves no keys, so either ends as kErrorFileNotFound.
    Load(FxSettingsFilePath(), &store);
    if (!FindKey(store, path))
        return kErrorFileNotFound;
    *result = new SettingsKeyObject{path, false, (access & 0x6) != 0};  // KEY_SET_VALUE | KEY_CREATE_SUB_KEY
    return kErrorSuccess;
}

int32_t FxRegCreateKeyEx(RegKey root, const char* subKey, uint32_t options, uint32_t access, RegKey* result,
                         uint32_t* disposition)
{
    (void)options;
    if (!result)
        return kErrorInvalidParameter;
    *result = nullptr;
    std::string path;
    if (!JoinPath(root, subKey, &path))
        return kErrorInvalidParameter;
    std::lock_guard<std::mutex> lock(gMutex);
    const std::string file = FxSettingsFilePath();
    const StoreLock fileLock(file);
    Store store;
    if (Load(file, &store) == LoadResult::Refused)
        return kErrorBadDb;
    uint32_t made = 2;
    if (!FindKey(store, path)) {
        store.keys.push_back(Key{path, {}});
        if (!Save(file, store))
            return kErrorAccessDenied;
        made = 1;
    }
    if (disposition)
        *disposition = made;
    *result = new SettingsKeyObject{path, false, (access & 0x6) != 0};
    return kErrorSuccess;
}

// Null data with a size asks for the length alone. When a 4-byte buffer meets a 6-byte value,
// nothing is copied, *size becomes 6 and the answer is kErrorMoreData, with the type already
// filled in. A null name means the value with the empty name.
int32_t FxRegQueryValueEx(RegKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size)
{
    if (!key || key->isRoot)
        return kErrorInvalidHandle;
    if (data && !size)
        return kErrorInvalidParameter;
    std::lock_guard<std::mutex> lock(gMutex);
    Store store;
    Load(FxSettingsFilePath(), &store);
    Key* found = FindKey(store, key->path);
    if (!found)
        return kErrorFileNotFound;
    const std::string valueName = name ? name : "";
    for (const Value& value : found->values) {
        if (!SameName(value.name, valueName))
            continue;
        const uint32_t bytes = static_cast<uint32_t>(value.data.size());
        if (type)
            *type = value.type;
        if (data) {
            if (*size < bytes) {
                *size = bytes;
                return kErrorMoreData;
            }
            if (bytes)
                std::memcpy(data, value.data.data(), bytes);
        }
        if (size)
            *size = bytes;
        return kErrorSuccess;
    }
    return kErrorFileNotFound;
}

int32_t FxRegSetValueEx(RegKey key, const char* name, uint32_t type, const uint8_t* data, uint32_t size)
{
    if (!key || key->isRoot)
        return kErrorInvalidHandle;
    if (!key->writable)
        return kErrorAccessDenied;
    const std::string valueName = name ? name : "";
    if (!CanWriteName(valueName.c_str()) || (size > 0 && !data))
        return kErrorInvalidParameter;
    std::lock_guard<std::mutex> lock(gMutex);
    const std::string file = FxSettingsFilePath();
    const StoreLock fileLock(file);
    Store store;
    if (Load(file, &store) == LoadResult::Refused)
        return kErrorBadDb;
    Key* found = FindKey(store, key->path);
    if (!found) {
        store.keys.push_back(Key{key->path, {}});  // the key was removed behind our back: make it again
        found = &store.keys.back();
    }
    // The first value of the name, the one a query reads (a hand-edited file may repeat a name).
    Value* target = nullptr;
    for (Value& value : found->values) {
        if (SameName(value.name, valueName)) {
            target = &value;
            break;
        }
    }
    if (!target) {
        found->values.push_back(Value{valueName, type, {}});
        target = &found->values.back();
    }
    target->type = type;
    target->data.assign(data, data + size);
    return Save(file, store) ? kErrorSuccess : kErrorAccessDenied;
}

// A handle that is not a root is deleted and must not be used again; closing a root does nothing
// and succeeds.
int32_t FxRegCloseKey(RegKey key)
{
    if (!key)
        return kErrorInvalidHandle;
    if (!key->isRoot)
        delete key;
    return kErrorSuccess;
}

bool FxSettingsCanSave(std::string* reason)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const std::string file = FxSettingsFilePath();
    std::string target;
    if (!file.empty() && !FxReplaceTarget(file, &target, reason))
        return false;
    const StoreLock fileLock(file);
    Store store;
    if (Load(file, &store, reason) == LoadResult::Refused)
        return false;
    return Save(file, store, reason);
}

bool FxSettingsReadable(std::string* reason)
{
    std::lock_guard<std::mutex> lock(gMutex);
    Store store;
    return Load(FxSettingsFilePath(), &store, reason) != LoadResult::Refused;
}

FxSettingsSession::FxSettingsSession()
{
    const std::string file = FxSettingsFilePath();
    std::string target, reason;
    if (file.empty() || !FxReplaceTarget(file, &target, &reason))
        return;
    // The folder of the file itself, so that runs naming the store through a link and runs naming
    // it directly take the same lock.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    MakeParentFolders(folder + "/");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    handle_ = fd;
}

FxSettingsSession::~FxSettingsSession()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

/*
 * Implements a table of host functions on Windows and hands it out. A dialog answer is armed
 * before the dialog opens: SetDialogAnswer starts a helper thread that polls the calling thread's
 * windows, then logs the dialog, sets its boxes and clicks a button. Surfaces are off-screen
 * bitmaps known to callers by opaque pointers, which are looked up in a locked map.
 * HostWindowSystem takes the object count that LiveDrawingObjects later subtracts, so it has to
 * run before the module is loaded.
 */
#include "win32/host_windows.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "win32/win32_system.h"

namespace {

// ---- dialog answers ----------------------------------------------------------------------------

struct Answer {
    DWORD hostThread = 0;
    std::map<int32_t, int32_t> checks;
    bool cancel = false;
};

std::mutex gWatcherMutex;
std::thread gWatcher;

std::string WindowText(HWND window)
{
    // Text beyond 1023 characters is cut.
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    char className[32] = {};
    GetClassNameA(window, className, sizeof(className));
    // #32770 is the system's window class for dialog boxes. Hidden ones are passed over, and
    // returning FALSE ends the enumeration at the first match.
    if (std::string(className) == "#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// What the dialog shows: caption, then each control's text and, for check boxes, its state.
void LogDialog(HWND dialog)
{
    const char* path = std::getenv("FXHOST_DIALOG_LOG");
    if (path == nullptr || *path == '\0')
        return;
    std::FILE* log = std::fopen(path, "w");
    if (log == nullptr)
        return;
    std::fprintf(log, "caption \"%s\"\n", WindowText(dialog).c_str());
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        std::string text = WindowText(child);
        // Line breaks are written as visible escapes, so each control stays on one line of the
        // log.
        for (size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at))
            text.replace(at, 1, text[at] == '\r' ? "\\r" : "\\n");
        char className[32] = {};
        GetClassNameA(child, className, sizeof(className));
        // These style bits give a button type only for the class Button, hence the class test
        // below.
        const LONG type = GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
        std::fprintf(log, "control %d %s \"%s\"", GetDlgCtrlID(child), className, text.c_str());
        if (std::string(className) == "Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX))
            std::fprintf(log, " check %d", SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        std::fprintf(log, "\n");
    }
    std::fclose(log);
}

void Click(HWND control)
{
    DWORD_PTR result = 0;
    // BM_CLICK makes the button notify its dialog as a mouse click would. The five-second limit
    // keeps the helper from waiting without end while the host's thread handles the click.
    SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &result);
}

void AnswerDialog(Answer answer)
{
    // This runs on the helper thread with its own copy of the answer. The dialog may open at any
    // time after arming, so the search repeats every 20 ms and gives up after 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    HWND dialog = nullptr;
    while (dialog == nullptr) {
        EnumThreadWindows(answer.hostThread, FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog != nullptr)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "fxhost: no dialog to answer appeared\n");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Logging comes before the clicks, so the file shows the state found on opening.
    LogDialog(dialog);
    for (const auto& [id, state] : answer.checks) {
        HWND box = GetDlgItem(dialog, id);
        if (box == nullptr)
            continue;
        const bool ticked = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // A click toggles, so a box already in the wanted state is left alone. Clicking, unlike
        // setting the state directly, also lets the dialog's own handler run.
        if (ticked != (state != 0))
            Click(box);
    }
    HWND button = GetDlgItem(dialog, answer.cancel ? IDCANCEL : IDOK);
    // A dialog without that button is posted the command that a click on it would have sent.
    if (button != nullptr)
        Click(button);
    else
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer.cancel ? IDCANCEL : IDOK, BN_CLICKED), 0);
}

void JoinWatcher()
{
    // The helper does not take this mutex, so joining while holding it cannot deadlock. The join
    // can last until the helper's deadline when no dialog appears.
    std::lock_guard<std::mutex> lock(gWatcherMutex);
    if (gWatcher.joinable())
        gWatcher.join();
}

void SetDialogAnswer(uint16_t templateId, const int32_t* controlIds, const int32_t* states, int32_t count,
                     int32_t cancel)
{
    (void)templateId;  // the module shows one modal dialog at a time: the one that opens is answered
    // Assigning to a std::thread that is still joinable ends the process, so the previous helper
    // is joined first.
    JoinWatcher();
    Answer answer;
    // The dialog must open on the thread that makes this call, because the helper searches only
    // that thread's windows.
    answer.hostThread = GetCurrentThreadId();
    for (int32_t i = 0; i < count && controlIds != nullptr && states != nullptr; ++i)
        answer.checks[controlIds[i]] = states[i];
    answer.cancel = cancel != 0;
    std::lock_guard<std::mutex> lock(gWatcherMutex);
    gWatcher = std::thread(AnswerDialog, answer);
}

void ClearDialogAnswers() { JoinWatcher(); }

// ---- surface windows ---------------------------------------------------------------------------

struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the context held at first, kept so that it can be put back before deletion.
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;  // top row first, 0x00RRGGBB
    int32_t width = 0;
    int32_t height = 0;
};

std::mutex gSurfaceMutex;
// Keyed by the pointer handed out, so a null or unknown handle is found missing without being
// dereferenced.
std::map<void*, Surface*> gSurfaces;

void* CreateSurface(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    auto* surface = new Surface;
    void* bits = nullptr;
    surface->dc = CreateCompatibleDC(nullptr);
    surface->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Either call can fail alone, so each object is released only if it was made.
    if (surface->dc == nullptr || surface->bitmap == nullptr) {
        if (surface->bitmap != nullptr)
            DeleteObject(surface->bitmap);
        if (surface->dc != nullptr)
            DeleteDC(surface->dc);
        delete surface;
        return nullptr;
    }
    surface->bits = static_cast<uint32_t*>(bits);
    surface->width = width;
    surface->height = height;
    for (int32_t i = 0; i < width * height; ++i)
        surface->bits[i] = 0x00FFFFFFu;  // white, as a fresh window
    surface->previous = SelectObject(surface->dc, surface->bitmap);
    std::lock_guard<std::mutex> lock(gSurfaceMutex);
    gSurfaces[surface] = surface;
    return surface;
}

Surface* FindSurface(void* window)
{
    std::lock_guard<std::mutex> lock(gSurfaceMutex);
    const auto found = gSurfaces.find(window);
    return found == gSurfaces.end() ? nullptr : found->second;
}

int32_t DestroySurface(void* window)
{
    // The lookup stays outside the locked block below, since FindSurface takes the same
    // non-recursive mutex.
    Surface* surface = FindSurface(window);
    if (surface == nullptr)
        return 0;
    {
        std::lock_guard<std::mutex> lock(gSurfaceMutex);
        gSurfaces.erase(window);
    }
    // GDI does not properly delete a bitmap still selected into a context, so the first one goes
    // back before the deletions.
    SelectObject(surface->dc, surface->previous);
    DeleteObject(surface->bitmap);
    DeleteDC(surface->dc);
    delete surface;
    return 1;
}

void* GetSurfaceDc(void* window)
{
    Surface* surface = FindSurface(window);
    return surface != nullptr ? surface->dc : nullptr;
}

int32_t ReleaseSurfaceDc(void* window, void* dc)
{
    // Nothing is freed here: the context lives as long as its surface, and the result only tells
    // whether the two belong together.
    Surface* surface = FindSurface(window);
    return surface != nullptr && surface->dc == dc ? 1 : 0;
}

int32_t ReadSurfaceWindow(void* window, uint32_t* pixels, int32_t capacity, int32_t* width, int32_t* height)
{
    Surface* surface = FindSurface(window);
    if (surface == nullptr) {
        if (width != nullptr)
            *width = 0;
        if (height != nullptr)
            *height = 0;
        return 0;
    }
    // GDI may hold drawing calls in a batch; flushing brings the bitmap's memory up to date before
    // it is read directly.
    GdiFlush();
    if (width != nullptr)
        *width = surface->width;
    if (height != nullptr)
        *height = surface->height;
    const int32_t count = surface->width * surface->height;
    // Pixels are copied only when all of them fit. The count is returned either way, so a call
    // with null pixels can ask for the size first.
    if (pixels != nullptr && capacity >= count) {
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t rgb = surface->bits[i];  // 0x00RRGGBB in memory order blue, green, red
            // Red and blue change places: 0x00112233 becomes 0x00332211.
            pixels[i] = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        }
    }
    return count;
}

// The process's drawing objects when the module was loaded: the system's own and the host's.
int32_t gObjectsAtLoad = 0;

int32_t ProcessDrawingObjects()
{
    return static_cast<int32_t>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

int32_t LiveDrawingObjects()
{
    // What the module made and kept since it was loaded, less the host's own surfaces (a device
    // context and a bitmap each).
    std::lock_guard<std::mutex> lock(gSurfaceMutex);
    // With 10 objects at load, 17 now and two surfaces open, the result is 17 - 10 - 4 = 3.
    return ProcessDrawingObjects() - gObjectsAtLoad - 2 * static_cast<int32_t>(gSurfaces.size());
}

// The module's memory lives behind the system's allocator, which the host cannot make fail.
void FailAllocation(int32_t nth)
{
    // Zero asks for no failure, so it passes without a message.
    if (nth != 0)
        std::fprintf(stderr, "fxhost: injected allocation failures are not available with the Windows module\n");
}

// Filled field by field: entries the table gains later stay null until the host gives them here.
FxPortableSystem MakeHostSystem()
{
    FxPortableSystem table{};
    table.size = sizeof(FxPortableSystem);
    table.setDialogAnswer = SetDialogAnswer;
    table.clearDialogAnswers = ClearDialogAnswers;
    table.createSurfaceWindow = CreateSurface;
    table.destroySurfaceWindow = DestroySurface;
    table.getWindowDc = GetSurfaceDc;
    table.releaseWindowDc = ReleaseSurfaceDc;
    table.readSurfaceWindow = ReadSurfaceWindow;
    table.liveDrawingObjects = LiveDrawingObjects;
    table.failAllocation = FailAllocation;
    return table;
}

const FxPortableSystem kHostSystem = MakeHostSystem();

}  // namespace

const FxPortableSystem* HostWindowSystem()
{
    // Each call takes a new base. Surfaces open at that moment would be part of it and then be
    // subtracted again, so the call belongs before the first surface is made.
    gObjectsAtLoad = ProcessDrawingObjects();
    return &kHostSystem;
}

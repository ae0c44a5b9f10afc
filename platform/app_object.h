#pragma once
// The class library's application object: the module makes one at load, the class library's
// start-up initialises it, and it is destroyed at unload.

class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    const char* AppName() const { return appName_; }

private:
    friend bool AfxStartUp();
    const char* appName_;
    CWinApp* previous_;      // the object that was current before this one (tests make their own)
    bool started_ = false;
    bool startResult_ = false;
};

// The module's application object, or null before it is constructed or after it is gone.
CWinApp* AfxGetApp();
// The class library's start-up: runs InitInstance of the current application object once; later
// calls answer the first result. False without an application object. Call on one thread.
bool AfxStartUp();

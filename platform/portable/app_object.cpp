/*
 * Keeps a stack of application objects linked through previous_, and runs InitInstance at most
 * once for each object, answering its stored result on later calls.
 */
#include "app_object.h"

namespace {

CWinApp* gApp = nullptr;

}  // namespace

CWinApp::CWinApp(const char* appName) : appName_(appName), previous_(gApp)
{
    gApp = this;
}

CWinApp::~CWinApp()
{
    if (gApp == this) {
        gApp = previous_;
    }
}

CWinApp* AfxGetApp()
{
    return gApp;
}

bool AfxStartUp()
{
    CWinApp* app = gApp;
    if (!app)
        return false;
    if (!app->started_) {
        app->started_ = true;
        app->startResult_ = app->InitInstance();
    }
    return app->startResult_;
}

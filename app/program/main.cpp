// The Sonquill program. The application services are in place; the main
// window and the start-up that shows it are not built yet, so the program
// says so and ends.
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/profile_values.h"
#include "app/qt_ui_services.h"
#include "platform/dynamic_library.h"

#include <cstdio>

int main()
{
    CKwtApp app;
    app.SetProgramDir(platform::ProgramDirectory());
    app.SetRegistryKey(settings::kMakerKey);
    CQtUiServices ui;
    app.SetUiServices(&ui);
    CKwtAppServices services(app);
    InstallAppServices(&services);

    std::fputs("sonquill: the main window is not built yet; nothing was done.\n", stderr);

    InstallAppServices(nullptr);
    return 1;
}

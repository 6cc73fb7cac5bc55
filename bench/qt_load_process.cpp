// A process that loads the Qt libraries the program links (Widgets, Gui,
// Core, Svg) and makes nothing: timed by bench/whole_process.py beside the
// program (bench/run-all's part 5), it is what any batch run that links Qt
// pays before its first step. With an argument it also makes the off-screen
// application object, as the program's batch run does.
//
//     QT_QPA_PLATFORM=offscreen qt_load_process [--application]
#include <QApplication>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc > 1) {
        QApplication app(argc, argv);
        // Never true: keeps the Svg library a real dependency.
        if (argc > 5) QSvgRenderer().isValid();
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

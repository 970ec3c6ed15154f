// Opens the main dialog on a drawing the way the host does, puts the drawing's bodies on the first
// axis through "Add entities to current axis", and saves a picture of the dialog:
//   maindialog_screenshot drawing.prt out.png [Splinta.so]     (under xvfb-run, or offscreen)
// With a module file the real module is loaded with dlopen, so its own registration opens the dialog;
// without, the module's libraries linked in here are connected in-process.
#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "splinta/plugin/Entry.h"
#include "splinta/ui/DlgExplodeData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s drawing.prt out.png [Splinta.so]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path drawing = std::filesystem::absolute(argv[1]);
    const std::filesystem::path picture = std::filesystem::absolute(argv[2]);
    const std::string module = argc == 4 ? std::filesystem::absolute(argv[3]).string() : std::string();
    QApplication app(argc, argv);
    // The host's working files go into a scratch folder.
    char pattern[] = "/tmp/splinta-screenshot-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    std::filesystem::current_path(pattern);

    ostrana::Host host;
    ostrana::ScriptedInteraction script;
    host.SetInteraction(&script);
    std::string error;
    if (!host.OpenDrawing(drawing.string(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!module.empty()) {
        ostrana::ModuleConnection* connection = host.LoadModule(module, &error);
        if (connection == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        connection->RunCommand();
    } else {
        RegisterExplodeDataDialog();
        host.ConnectEntry(&SplintaEntry).RunCommand();
    }
    script.QueueSelection([](const ostrana::Drawing& d) {
        std::vector<uint32_t> bodies;
        for (const auto& [serial, e] : d.Entities())
            if (e.type == 27)
                bodies.push_back(e.handle);
        return bodies;
    });
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "3000")
            top = w;
    if (top == nullptr) {
        std::fprintf(stderr, "the command start opened no dialog\n");
        return 1;
    }
    if (auto* add = top->findChild<QAbstractButton*>(QString::number(IDC_ADD_TO_AXIS)))
        add->click();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const bool saved = top->grab().save(QString::fromStdString(picture.string()));
    host.NotifyModules(5, 0);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(pattern);
    return saved ? 0 : 1;
}

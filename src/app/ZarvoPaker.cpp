// The program's entry: the application object, the main window and the
// message loop. A file named on the command line (as a file manager passes a
// .ZarvoPak file) is unpacked as soon as the window shows.
#include "app/AppSetup.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "platform/Application.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    zarvo::SetUpApplication(app);

    zarvo::TForm1 form;
    zarvo::Form1 = &form;
    form.show();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        const std::string name = zarvo::ToFileName(args.at(1));
        QTimer::singleShot(0, &form, [&form, name] {
            form.OpenDialog1->FileName = name;
            form.RunCommand([&form, &name] { form.UnpackFile(name); });
        });
    }

    const int result = QApplication::exec();
    zarvo::Application.SetMessagePump({});
    zarvo::Form1 = nullptr;
    return result;
}

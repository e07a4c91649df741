// The program's entry: the application object, the main window and the
// message loop. A file named on the command line (as a file manager passes a
// .ZarvoPak file) is taken as soon as the window shows, as if dropped on it:
// a .ZarvoPak file is unpacked, any other packed.
#include "app/AppSetup.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "platform/Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    zarvo::SetUpApplication(app);

    zarvo::TForm1 form;
    zarvo::Form1 = &form;
    form.show();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        form.DropFiles({QUrl::fromLocalFile(QFileInfo(args.at(1)).absoluteFilePath())});

    const int result = QApplication::exec();
    zarvo::Application.SetMessagePump({});
    zarvo::Form1 = nullptr;
    return result;
}

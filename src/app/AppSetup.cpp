#include "app/AppSetup.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zarvo {

bool InstallPolishTranslations(QCoreApplication& app)
{
    // The program speaks Polish whatever the desktop's language, so Qt's own
    // words around its texts follow it.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QLocale::setDefault(polish);
    auto* translator = new QTranslator(&app);
    if (!translator->load(polish, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void SetUpApplication(QCoreApplication& app)
{
    QCoreApplication::setApplicationName(QStringLiteral("ZarvoPaker"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvopaker"));
    Application.Title = "ZarvoPaker";
    InstallPolishTranslations(app);
    // The component pumps messages during long operations: let Qt handle
    // them, so the window repaints and shows progress meanwhile.
    Application.SetMessagePump([] { QCoreApplication::processEvents(); });
}

} // namespace zarvo

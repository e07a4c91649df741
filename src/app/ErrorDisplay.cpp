#include "app/ErrorDisplay.h"

#include "app/Display.h"
#include "platform/Application.h"
#include "platform/Exception.h"

#include <QMessageBox>

#include <new>

namespace zarvo {

namespace {

TErrorDisplay& Display()
{
    static TErrorDisplay display;
    return display;
}

void ShowBox(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + QChar(u'.');
    return message;
}

QString ExceptionMessage(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Za mało pamięci");
    } catch (const Exception& e) {
        // Messages may quote file names, whose bytes follow no character set.
        message = DisplayText(e.Message());
    } catch (const std::exception& e) {
        // Messages may quote file names, whose bytes follow no character set.
        message = DisplayText(e.what());
    } catch (...) {
        message = QStringLiteral("Nieznany błąd");
    }
    return message;
}

void ShowException(QWidget* parent, std::exception_ptr error) noexcept
{
    try {
        const QString message = ExceptionMessage(error);
        const QString title = QString::fromStdString(Application.Title);
        const QString text = ErrorBoxText(message);
        if (Display())
            Display()(parent, title, text);
        else
            ShowBox(parent, title, text);
    } catch (...) {
        // Nothing is left to tell the user with; the program goes on.
    }
}

void SetErrorDisplay(TErrorDisplay display)
{
    Display() = std::move(display);
}

} // namespace zarvo

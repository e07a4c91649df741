#include "app/Dialogs.h"

#include "platform/Files.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace zarvo {

QString FromFileName(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

std::string ToFileName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString QuotedFileName(const std::string& name)
{
    return QStringLiteral("„%1”").arg(QFileInfo(FromFileName(name)).fileName());
}

std::string ChangeFileExt(const std::string& name, const std::string& ext)
{
    const auto slash = name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot <= base)
        return name + ext;
    return name.substr(0, dot) + ext;
}

void FitDialogOnScreen(QWidget& dialog, const QWidget* parent)
{
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The dialog's frame is not known before it shows: the parent's stands
    // in for it, or a title bar's worth when the parent has none yet.
    QMargins frame(4, 24, 4, 4);
    if (parent && parent->isVisible() && parent->frameGeometry() != parent->geometry()) {
        const QRect outer = parent->frameGeometry();
        const QRect inner = parent->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    const QRect screenArea = screen->availableGeometry();
    const QSize room = screenArea.marginsRemoved(frame).size();
    const QSize wanted = dialog.sizeHint().expandedTo(dialog.size());
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
        return;
    // Smaller than its layout would like, on a small screen: its parts
    // squeeze rather than its buttons leaving the screen.
    dialog.setMinimumSize(QSize(1, 1).expandedTo(dialog.minimumSize().boundedTo(room)));
    const QSize size = wanted.boundedTo(room);
    dialog.resize(size);
    // A window's position is its frame's.
    const QSize outer = size.grownBy(frame);
    dialog.move(screenArea.left() + (screenArea.width() - outer.width()) / 2,
                screenArea.top() + (screenArea.height() - outer.height()) / 2);
}

QString TFileDialog::QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QChar(u'|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QChar(u';'), Qt::SkipEmptyParts).join(QChar(u' '));
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::string> TFileDialog::QtChooser(const TFileDialog& dialog)
{
    const bool open = dialog.Kind() == TKind::Open;
    QFileDialog box(dialog.Parent(), open ? QStringLiteral("Otwórz") : QStringLiteral("Zapisz jako"));
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A typed name need not exist: the command tells what is wrong with it.
    box.setFileMode(QFileDialog::AnyFile);
    // The command asks before it replaces a file, for a name completed
    // with the default extension too.
    box.setOption(QFileDialog::DontConfirmOverwrite);
    box.setNameFilter(QtFilter(dialog.Filter));
    box.setDirectory(FromFileName(dialog.InitialDir));
    if (!dialog.FileName.empty())
        box.selectFile(FromFileName(dialog.FileName));
    FitDialogOnScreen(box, dialog.Parent());
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    return ToFileName(box.selectedFiles().constFirst());
}

bool TFileDialog::Execute()
{
    std::optional<std::string> chosen = FChooser ? FChooser(*this) : QtChooser(*this);
    if (!chosen || chosen->empty())
        return false;
    std::string name = std::move(*chosen);
    if (!DefaultExt.empty() && !FileExists(name) && ChangeFileExt(name, "") == name)
        name += DefaultExt;
    FileName = std::move(name);
    return true;
}

} // namespace zarvo

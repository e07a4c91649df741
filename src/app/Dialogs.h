// File dialogs as the commands use them: a set of properties (initial folder,
// filter, default extension, the file name chosen last) and Execute, which
// asks a chooser for a name. The chooser is Qt's file dialog unless one is
// injected, which is how the tests drive the commands without a person.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zarvo {

class TFileDialog;

// Gets the dialog with its settings; returns the chosen name, or nothing when
// the user cancels.
using TFileChooser = std::function<std::optional<std::string>(const TFileDialog& dialog)>;

class TFileDialog {
public:
    enum class TKind { Open, Save };

    TFileDialog(TKind kind, QWidget* parent) : FKind(kind), FParent(parent) {}

    TKind Kind() const noexcept { return FKind; }
    QWidget* Parent() const noexcept { return FParent; }

    std::string InitialDir;
    // "Description|pattern" pairs joined by "|", patterns separated by ";".
    std::string Filter;
    // Given to a typed name that has no extension and names no file.
    std::string DefaultExt;
    // The name chosen last; offered again by the next Execute.
    std::string FileName;

    // Shows the dialog. On a choice, FileName becomes the chosen name and the
    // result is true; on cancel nothing changes and the result is false.
    bool Execute();

    // An empty chooser puts Qt's file dialog back.
    void SetChooser(TFileChooser chooser) { FChooser = std::move(chooser); }

    // The filter as Qt writes it: "Pliki tekstowe (*.txt)", pairs joined by ";;".
    static QString QtFilter(const std::string& filter);
    // Qt's own dialog with the settings of `dialog`.
    static std::optional<std::string> QtChooser(const TFileDialog& dialog);

private:
    TKind FKind;
    QWidget* FParent;
    TFileChooser FChooser;
};

// Makes a dialog no larger than the free area of its parent's screen, frame
// included, and centres it there when it had to shrink.
void FitDialogOnScreen(QWidget& dialog, const QWidget* parent);

// File names are bytes; Qt shows them in the locale's encoding.
QString FromFileName(const std::string& name);
std::string ToFileName(const QString& name);
// The file's own name in Polish quotes, as messages name it: „notes.txt”.
QString QuotedFileName(const std::string& name);

// The name with its extension (from the last dot of the file's own name)
// replaced by `ext`, or `ext` appended when it has none. A dot that begins the
// name marks a hidden file, not an extension.
std::string ChangeFileExt(const std::string& name, const std::string& ext);

} // namespace zarvo

#include "app/Unit1.h"

#include "app/ElidedLabel.h"
#include "app/ErrorDisplay.h"
#include "app/Questions.h"
#include "app/Settings.h"
#include "app/TextLimit.h"
#include "platform/Application.h"
#include "component/PackedFormat.h"
#include "platform/Files.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QAbstractTextDocumentLayout>
#include <QSignalBlocker>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <sys/stat.h>

namespace zarvo {

TForm1* Form1 = nullptr;
TStringList* TextList = nullptr;

// ---------------------------------------------------------------- TPaker

TPaker::TPaker(TComponent* AOwner, const std::string& PackedName)
    : Tlzrw1(AOwner), FPackedName(PackedName), FSrcStream(std::make_unique<TMemoryStream>()),
      FDstStream(std::make_unique<TMemoryStream>())
{
    SetWriteChecksum(true); // so that damage is found on unpacking
}

TPaker::~TPaker()
{
    // Released here, source first, while the component part that points at
    // both still stands; the members would otherwise go later and in the
    // other order. Kept so on purpose.
    FSrcStream.reset();
    FDstStream.reset();
}

void TPaker::Pack(int mode)
{
    FSrcStream->SetPosition(0);
    SetUseStream(true);
    FInStream = FSrcStream.get();
    FOutStream = FDstStream.get();
    Compress();
    FDstStream->SetPosition(0);
    FDstStream->SaveToFile(FPackedName, mode);
}

void TPaker::Unpack(TStringList& List, const std::function<void(std::string_view text)>& check)
{
    FSrcStream->LoadFromFile(FPackedName);
    FSrcStream->SetPosition(0);
    SetUseStream(true);
    FInStream = FSrcStream.get();
    FOutStream = FDstStream.get();
    Decompress();
    // The whole stream is the text: split it where it lies rather than copy
    // it first, as a large text would otherwise be held twice.
    const std::string_view text(reinterpret_cast<const char*>(FDstStream->Memory()),
                                static_cast<std::size_t>(FDstStream->Size()));
    if (check)
        check(text);
    List.SetText(text);
    FDstStream->SetPosition(FDstStream->Size());
}

// ------------------------------------------------------------ TImageList

TImageList::TImageList()
{
    for (const char* name : {"pack", "unpack"}) {
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)), QSize(16, 16));
        icon.addFile(QStringLiteral(":/icons/%1-32.png").arg(QLatin1String(name)), QSize(32, 32));
        FImages.push_back(icon);
    }
}

// ------------------------------------------------------------------ TForm1

namespace {

// Shows a packer's progress captions in the status bar while it works. The
// packer has no window of its own, so its captions would otherwise go unseen.
class TProgressView : public IPanelView {
public:
    TProgressView(TElidedLabel* label, QString prefix) : FLabel(label), FPrefix(std::move(prefix)) {}

    void CaptionChanged(const std::string& caption) override { FLabel->SetFullText(FPrefix + DisplayText(caption)); }
    void VisibleChanged(bool) override {}
    void RepaintNow() override { FLabel->repaint(); }

private:
    TElidedLabel* FLabel;
    QString FPrefix;
};

// Detaches the view however the command ends.
class TViewAttachment {
public:
    TViewAttachment(TCustomPanel& panel, IPanelView& view) : FPanel(panel) { FPanel.SetView(&view); }
    ~TViewAttachment() { FPanel.SetView(nullptr); }
    TViewAttachment(const TViewAttachment&) = delete;
    TViewAttachment& operator=(const TViewAttachment&) = delete;

private:
    TCustomPanel& FPanel;
};

// Raised from the progress of a command the user cancelled; it unwinds the
// command as any failure does, but is no error to show.
struct TCancelled {};

// Puts a dialog's settings back however the command ends.
class TDialogSettings {
public:
    explicit TDialogSettings(TFileDialog& dialog)
        : FDialog(dialog), FFilter(dialog.Filter), FDefaultExt(dialog.DefaultExt)
    {
    }
    ~TDialogSettings()
    {
        FDialog.Filter = FFilter;
        FDialog.DefaultExt = FDefaultExt;
    }
    TDialogSettings(const TDialogSettings&) = delete;
    TDialogSettings& operator=(const TDialogSettings&) = delete;

private:
    TFileDialog& FDialog;
    std::string FFilter;
    std::string FDefaultExt;
};

// The packed size as a share of the text's, as the component counts it.
QString Ratio(long long packed, long long text)
{
    if (text <= 0)
        return QString();
    return QStringLiteral(", stopień kompresji %1%").arg(packed * 100 / text);
}

constexpr int FormLeft = 268;
constexpr int FormTop = 186;
constexpr int FormWidth = 578;  // outer size, frame included
constexpr int FormHeight = 322;
constexpr int ToolBarHeight = 29;
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 25;
// A window manager sets the frame some time after the window shows; it is
// fitted in again when the frame changes within this time.
constexpr int FrameSettleMs = 3000;

// Polish plural of "plik" for a count: "1 plik", "3 pliki", "5 plików".
QString FilesText(long long count)
{
    return PluralText(count, "plik", "pliki", "plików");
}

// Permission bits of an existing file, or -1.
int FileMode(const std::string& name)
{
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

bool IsPackedFileName(const QString& name)
{
    return name.endsWith(QStringLiteral(".ZarvoPak"), Qt::CaseInsensitive);
}

// Anything at the name, a dangling link included, would be replaced.
bool SomethingAt(const std::string& name)
{
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(MainCaption));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zarvopaker-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // The form's font, as near as the system has it.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    // No toolbar menu: the toolbar's caption is never shown.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);

    OpenDialog1 = std::make_unique<TFileDialog>(TFileDialog::TKind::Open, this);
    OpenDialog1->DefaultExt = "*.ZarvoPak";
    OpenDialog1->Filter = "Pliki pakera Zarvo|*.ZarvoPak";
    ImageList1 = std::make_unique<TImageList>();
    SaveDialog1 = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    SaveDialog1->DefaultExt = ".txt";
    SaveDialog1->Filter = "Plik tekstowy|*.txt";

    CreateToolBar();
    CreateMenus();
    CreateTextArea();
    CreateStatusBar();

    const QRect form(FormLeft, FormTop, FormWidth, FormHeight);
    const QRect placed = screen() ? FitToArea(form, screen()->availableGeometry()) : form;
    move(placed.topLeft());
    resize(placed.size());

    if (!Form1)
        Form1 = this;
    FormCreate();
    UpdateRecentMenu();
    UpdateActions();
}

TForm1::~TForm1()
{
    if (!FClosed)
        FormClose();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateToolBar()
{
    ToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(ImageList1->ImageSize());
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setFixedHeight(ToolBarHeight);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    auto addButton = [this](QAction*& action, int image, const char* hint, const char* name) {
        action = new QAction(ImageList1->Image(image), QString::fromUtf8(hint), this);
        action->setToolTip(QString::fromUtf8(hint));
        ToolBar1->addAction(action);
        auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action));
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true); // flat
        button->setFixedSize(ButtonWidth, ButtonHeight);
        return button;
    };
    ToolButton1 = addButton(FPackAction, 0, "Spakuj", "ToolButton1");
    ToolButton3 = addButton(FUnpackAction, 1, "Rozpakuj", "ToolButton3");
    connect(FPackAction, &QAction::triggered, this, [this] { RunCommand(&TForm1::ToolButton1Click); });
    connect(FUnpackAction, &QAction::triggered, this, [this] { RunCommand(&TForm1::ToolButton3Click); });
}

void TForm1::CreateMenus()
{
    // The hints stay the two words; the keys show in the status bar's tip
    // and beside the menu's entries, and the menu's texts carry mnemonics.
    FPackAction->setText(QStringLiteral("&Spakuj…"));
    FPackAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FPackAction->setStatusTip(QStringLiteral("Spakuj plik tekstowy (Ctrl+P)"));
    // Ctrl+O too: showing a packed file is what opening means here.
    FUnpackAction->setText(QStringLiteral("&Rozpakuj…"));
    FUnpackAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::Key_O)});
    FUnpackAction->setStatusTip(QStringLiteral("Rozpakuj i pokaż plik .ZarvoPak (Ctrl+R, Ctrl+O)"));

    FUnpackToFileAction = new QAction(QStringLiteral("Rozpakuj &do pliku…"), this);
    FUnpackToFileAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    FUnpackToFileAction->setStatusTip(
        QStringLiteral("Rozpakuj plik .ZarvoPak do pliku, bajt w bajt jak „zarvopak unpack” (Ctrl+Shift+R)"));
    connect(FUnpackToFileAction, &QAction::triggered, this, [this] { RunCommand(&TForm1::UnpackToFileClick); });

    FSaveAction = new QAction(QStringLiteral("Zapisz &jako…"), this);
    FSaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FSaveAction->setStatusTip(QStringLiteral("Zapisz pokazany tekst do pliku (Ctrl+S)"));
    connect(FSaveAction, &QAction::triggered, this, [this] { RunCommand(&TForm1::SaveAsClick); });

    FCloseAction = new QAction(QStringLiteral("Za&kończ"), this);
    FCloseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    FCloseAction->setStatusTip(QStringLiteral("Zamknij okno (Ctrl+Q)"));
    connect(FCloseAction, &QAction::triggered, this, &QWidget::close);

    FAboutAction = new QAction(QStringLiteral("&O programie"), this);
    FAboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    FAboutAction->setStatusTip(QStringLiteral("O programie (F1)"));
    connect(FAboutAction, &QAction::triggered, this, &TForm1::AboutClick);

    // Esc while work runs; the key stays the text area's otherwise.
    FCancelAction = new QAction(QStringLiteral("Przerwij"), this);
    FCancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    FCancelAction->setShortcutContext(Qt::WindowShortcut);
    FCancelAction->setStatusTip(QStringLiteral("Przerwij trwającą pracę (Esc)"));
    connect(FCancelAction, &QAction::triggered, this, [this] {
        if (FBusy)
            FCancelWanted = true;
    });
    addAction(FCancelAction);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Plik"));
    file->addAction(FPackAction);
    file->addAction(FUnpackAction);
    file->addAction(FUnpackToFileAction);
    file->addAction(FSaveAction);
    file->addSeparator();
    FRecentMenu = file->addMenu(QStringLiteral("&Ostatnie pliki"));
    file->addSeparator();
    file->addAction(FCloseAction);
    QMenu* help = menuBar()->addMenu(QStringLiteral("Pomo&c"));
    help->addAction(FAboutAction);
}

void TForm1::CreateTextArea()
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // With a horizontal scroll bar long lines stay whole and scroll.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Files dropped on the text are the window's; dragged text stays the
    // text area's own.
    Memo1->viewport()->installEventFilter(this);
    setCentralWidget(Memo1);
    ConnectDocument();
}

void TForm1::CreateStatusBar()
{
    FStatusLabel = new TElidedLabel(this);
    FStatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    statusBar()->addWidget(FStatusLabel, 1);
    FNoteLabel = new QLabel(this);
    FNoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    FNoteLabel->hide();
    statusBar()->addPermanentWidget(FNoteLabel);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("ProgressBar"));
    FProgress->setRange(0, 1000);
    FProgress->setTextVisible(false);
    FProgress->setMaximumWidth(120);
    FProgress->hide();
    statusBar()->addPermanentWidget(FProgress);
    FCancelButton = new QToolButton(this);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    FCancelButton->setText(QStringLiteral("Przerwij"));
    FCancelButton->setToolTip(QStringLiteral("Przerwij trwającą pracę (Esc)"));
    FCancelButton->hide();
    connect(FCancelButton, &QToolButton::clicked, FCancelAction, &QAction::trigger);
    statusBar()->addPermanentWidget(FCancelButton);
}

void TForm1::FormCreate()
{
    delete TextList;
    TextList = new TStringList;
}

void TForm1::FormClose()
{
    delete TextList;
    TextList = nullptr;
    FClosed = true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing during work cancels it; the text area and TextList stay until
    // the command has ended, and RunCommand closes the window then.
    if (FBusy) {
        FCloseWanted = true;
        FCancelWanted = true;
        event->ignore();
        return;
    }
    if (!FClosed) {
        bool mayClose = false;
        RunCommand([this, &mayClose] { mayClose = MayDiscardEdits(); });
        if (!mayClose) {
            event->ignore();
            return;
        }
        FormClose();
        UpdateActions();
    }
    event->accept();
}

QRect TForm1::FitToArea(const QRect& wanted, const QRect& area)
{
    const QSize size = wanted.size().boundedTo(area.size());
    const int x = std::clamp(wanted.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(wanted.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

void TForm1::FitOnScreen()
{
    // The outer size counts the frame, which the window system tells only
    // once the window is shown.
    const QSize frame = frameGeometry().size() - size();
    FFittedFrame = frame;
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    const QRect wanted(FormLeft, FormTop, FormWidth, FormHeight);
    const QRect outer = area.isEmpty() ? wanted : FitToArea(wanted, area);
    resize((outer.size() - frame).expandedTo(minimumSizeHint()));
    move(outer.topLeft());
}

void TForm1::RefitForFrame()
{
    // A window manager may add its frame after the first fit: fitted again
    // then, so the frame and the status bar stay on the screen.
    if (!FSized || !FShownAt.isValid() || FShownAt.elapsed() > FrameSettleMs ||
        windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (frameGeometry().size() - size() != FFittedFrame)
        FitOnScreen();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FSized)
        return;
    FSized = true;
    FShownAt.start();
    QTimer::singleShot(0, this, [this] { FitOnScreen(); });
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    RefitForFrame();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    RefitForFrame();
}

void TForm1::UpdateActions()
{
    const bool idle = !FBusy && !FClosed;
    FPackAction->setEnabled(idle);
    FUnpackAction->setEnabled(idle);
    FUnpackToFileAction->setEnabled(idle);
    // Nothing shown, nothing to save: an empty file is no answer.
    FSaveAction->setEnabled(idle && (FListShown || !Memo1->document()->isEmpty()));
    FRecentMenu->setEnabled(idle && !FRecentMenu->isEmpty());
    FCancelAction->setEnabled(FBusy);
}

void TForm1::UpdateTitle()
{
    const QString caption = QString::fromUtf8(MainCaption);
    if (FShownSource.empty() && !Memo1->document()->isModified()) {
        setWindowTitle(caption);
        return;
    }
    const QString name =
        FShownSource.empty() ? QStringLiteral("Bez nazwy") : QFileInfo(FromFileName(FShownSource)).fileName();
    setWindowTitle(QStringLiteral("%1[*] – %2").arg(name, caption));
}

void TForm1::UpdateRecentMenu()
{
    FRecentMenu->clear();
    int number = 0;
    for (const std::string& name : RecentFiles()) {
        const QString shown = FromFileName(name);
        QAction* entry = FRecentMenu->addAction(
            QStringLiteral("&%1 %2").arg(++number).arg(QFileInfo(shown).fileName().replace('&', "&&")));
        entry->setStatusTip(shown);
        entry->setToolTip(shown);
        connect(entry, &QAction::triggered, this, [this, name] {
            RunCommand([this, &name] { OpenFile(name); });
        });
    }
    FRecentMenu->setEnabled(!FBusy && !FClosed && number > 0);
}

bool TForm1::RunCommand(void (TForm1::*handler)())
{
    return RunCommand([this, handler] { (this->*handler)(); });
}

bool TForm1::RunCommand(const std::function<void()>& command)
{
    if (FBusy || FClosed)
        return false;
    FBusy = true;
    FCancelWanted = false;
    FCommandFile.clear();
    FWork.start();
    SetPhase(0, 1000);
    // Nothing is typed into a text that is being replaced.
    Memo1->setReadOnly(true);
    UpdateActions();
    std::exception_ptr error;
    bool cancelled = false;
    try {
        command();
    } catch (const TCancelled&) {
        cancelled = true;
    } catch (...) {
        error = std::current_exception();
    }
    FProgress->hide();
    FCancelButton->hide();
    Memo1->setReadOnly(FReadOnlyView);
    if (cancelled) {
        ShowStatus(FCommandFile.empty() ? QStringLiteral("Przerwano.")
                                        : QStringLiteral("Przerwano: %1.").arg(QuotedFileName(FCommandFile)));
    }
    if (error) {
        // The status bar names the file that failed, unless the message does.
        const QString message = ErrorBoxText(ExceptionMessage(error));
        const QString quoted = FCommandFile.empty() ? QString() : QuotedFileName(FCommandFile);
        if (quoted.isEmpty() || message.contains(quoted))
            ShowStatus(QStringLiteral("Błąd: ") + message);
        else
            ShowStatus(QStringLiteral("Błąd: %1: %2").arg(quoted, message));
        ShowException(this, error);
    }
    FBusy = false;
    UpdateActions();
    if (FCloseWanted) {
        FCloseWanted = false;
        close();
    }
    return true;
}

void TForm1::SetPhase(int from, int to)
{
    FPhaseFrom = from;
    FPhaseTo = to;
}

void TForm1::Progress(std::int64_t done, std::int64_t total)
{
    if (FProgress->isHidden() && FWork.isValid() && FWork.elapsed() >= ProgressDelayMs) {
        FProgress->show();
        FCancelButton->show();
    }
    if (!FProgress->isHidden() && total > 0) {
        const std::int64_t share = std::clamp<std::int64_t>(done, 0, total) * (FPhaseTo - FPhaseFrom) / total;
        FProgress->setValue(FPhaseFrom + static_cast<int>(share));
    }
    if (FCancelWanted)
        throw TCancelled{};
}

void TForm1::SetUpDialog(const char* filter, const char* defaultExt)
{
    OpenDialog1->InitialDir = StartFolder();
    OpenDialog1->Filter = filter;
    OpenDialog1->DefaultExt = defaultExt;
}

void TForm1::ShowLines(const TStringList& lines, const std::string& source)
{
    FShownEncoding = ListEncoding(lines);
    std::int64_t total = 0;
    for (const auto& line : lines.Lines())
        total += static_cast<std::int64_t>(line.size()) + 1;
    // As setPlainText, but in pieces: the text area keeps its own copy of
    // the text, and a whole second one beside it would double the peak.
    // The layout keeps quiet until the text is whole: told of every piece,
    // the text area laid out a screen of lines again each time, minutes for
    // long lines. Between pieces the window answers, and a cancel stops here.
    QTextDocument* document = Memo1->document();
    FShowing = true;
    document->clear();
    document->setUndoRedoEnabled(false);
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    std::int64_t broken = 0;
    // Nor is it painted meanwhile: the text area would draw a layout that
    // does not know the text yet.
    QWidget* viewport = Memo1->viewport();
    viewport->setUpdatesEnabled(false);
    const std::unique_ptr<QWidget, void (*)(QWidget*)> paintAgain(viewport,
                                                                  [](QWidget* w) { w->setUpdatesEnabled(true); });
    try {
        const QSignalBlocker quiet(layout);
        QTextCursor cursor(document);
        std::int64_t done = 0;
        broken = ForEachShownPiece(
            lines, FShownEncoding, 1 << 20,
            [&](const QString& piece) {
                cursor.insertText(piece);
                done += piece.size();
                Application.ProcessMessages();
                Progress(done, total);
            },
            MaxShownLineLength);
    } catch (...) {
        FShowing = false;
        ClearShown();
        throw;
    }
    // Now the text area hears of the whole text at once.
    emit layout->documentSizeChanged(layout->documentSize());
    emit layout->update();
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    FShowing = false;
    FShownSource = source;
    SetBrokenLines(broken);
    Memo1->moveCursor(QTextCursor::Start);
    UpdateTitle();
    setWindowModified(false);
}

void TForm1::ConnectDocument()
{
    QTextDocument* document = Memo1->document();
    connect(document, &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (FShowing)
            return;
        if (modified)
            FListShown = false; // the lines shown are no longer TextList's
        UpdateTitle();
        setWindowModified(modified);
    });
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        if (!FShowing)
            FSaveAction->setEnabled(!FBusy && !FClosed && (FListShown || !Memo1->document()->isEmpty()));
    });
}

void TForm1::ClearShown()
{
    QTextDocument* document = Memo1->document();
    FShowing = true;
    document->clear();
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    FShowing = false;
    FShownSource.clear();
    FListShown = false;
    SetBrokenLines(0);
    UpdateTitle();
    setWindowModified(false);
}

void TForm1::SetBrokenLines(std::int64_t count)
{
    // Lines shown in pieces can not be edited back into one: the text is
    // only shown, and saved as it was read.
    FReadOnlyView = count > 0;
    Memo1->setReadOnly(FReadOnlyView || FBusy);
    FNoteLabel->setVisible(count > 0);
    if (count > 0) {
        FNoteLabel->setText(QStringLiteral("Tylko do odczytu: wiersze dłuższe niż %1 B pokazano w częściach (%2)")
                                .arg(GroupedNumber(MaxShownLineLength), LinesText(count)));
        FNoteLabel->setToolTip(QStringLiteral("„Zapisz jako…” zapisuje je w całości, a „Rozpakuj do pliku…” "
                                              "odtwarza plik bajt w bajt."));
    }
}

void TForm1::ShowStatus(const QString& text)
{
    FStatusLabel->SetFullText(text);
}

QString TForm1::StatusText() const
{
    return FStatusLabel->text();
}

QString TForm1::NoteText() const
{
    return FNoteLabel->isHidden() ? QString() : FNoteLabel->text();
}

// ---------------------------------------------------------------- questions

bool TForm1::MayReplace(const std::string& name, const QString& replacement)
{
    if (!SomethingAt(name))
        return true;
    return Ask(this, {QStringLiteral("Plik %1 już istnieje. Zastąpić go?").arg(QuotedFileName(name)),
                      QStringLiteral("Zastąpi go %1, a jego obecnej zawartości nie da się odzyskać.").arg(replacement),
                      QStringLiteral("Zastąp"), QString()}) == TAnswer::Yes;
}

bool TForm1::MayDiscardEdits()
{
    if (!Memo1->document()->isModified())
        return true;
    const QString name =
        FShownSource.empty() ? QStringLiteral("Wpisany tekst") : QStringLiteral("Tekst %1").arg(QuotedFileName(FShownSource));
    const TAnswer answer =
        Ask(this, {QStringLiteral("%1 został zmieniony. Zapisać zmiany?").arg(name),
                   QStringLiteral("Bez zapisu zmiany przepadną."), QStringLiteral("Zapisz…"),
                   QStringLiteral("Odrzuć zmiany")});
    if (answer == TAnswer::No)
        return true;
    if (answer == TAnswer::Cancel)
        return false;
    return SaveText();
}

// ---------------------------------------------------------------- commands

void TForm1::ToolButton1Click()
{
    SetUpDialog("Pliki tekstowe|*.txt", ".ZarvoPak");
    if (!OpenDialog1->Execute())
        return;
    RememberFolder(OpenDialog1->FileName);
    PackFile(OpenDialog1->FileName);
}

void TForm1::PackFile(const std::string& chosen)
{
    FCommandFile = chosen;
    // Refused before anything changes or any memory is taken for it.
    CheckTextToPack(chosen);

    // The file is read twice on purpose: once for the text area, and once
    // into TextList, whose lines saved with CR LF are the packed bytes that
    // packed files and their readers rely on. Both reads check what they
    // read: each line shown costs memory of its own, however short, and
    // only text comes back from its lines as it was.
    auto check = [&chosen](const std::vector<std::uint8_t>& bytes) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        CheckIsText(chosen, text);
        CheckLinesToShow(chosen, text, true);
    };
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadWholeFile(chosen);
    } catch (...) {
        // A file that cannot be read leaves an empty text area, unless that
        // would throw away what the user typed.
        if (!Memo1->document()->isModified())
            ClearShown();
        throw;
    }
    check(bytes);

    const std::string packedName = ChangeFileExt(chosen, ".ZarvoPak");
    if (!MayReplace(packedName, QStringLiteral("spakowany plik %1").arg(QuotedFileName(chosen)))) {
        ShowStatus(QStringLiteral("Nie spakowano %1: plik %2 już istnieje i został bez zmian.")
                       .arg(QuotedFileName(chosen), QuotedFileName(packedName)));
        return;
    }
    if (!MayDiscardEdits()) {
        ShowStatus(QStringLiteral("Nie spakowano %1: zmieniony tekst został w oknie.").arg(QuotedFileName(chosen)));
        return;
    }

    FListShown = false;
    Memo1->clear();
    SetPhase(0, 400);
    {
        TStringList shown;
        shown.SetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::vector<std::uint8_t>().swap(bytes);
        ShowLines(shown, chosen);
    }
    TextList->Clear();
    {
        const std::vector<std::uint8_t> again = ReadWholeFile(chosen);
        check(again);
        TextList->SetText(std::string_view(reinterpret_cast<const char*>(again.data()), again.size()));
    }
    FListShown = true;
    UpdateActions();

    TPaker paker(nullptr, packedName);
    TProgressView progress(FStatusLabel, QStringLiteral("Pakowanie %1: ").arg(QuotedFileName(chosen)));
    TViewAttachment attached(paker, progress);
    SetPhase(400, 1000);
    paker.SetOnProgress([this, &paker](const std::string&) { Progress(paker.BytesIn(), paker.FSrcStream->Size()); });
    // Sized at once: grown step by step, the stream would for a moment hold
    // its old bytes beside the new room.
    std::int64_t textBytes = 0;
    for (const auto& line : TextList->Lines())
        textBytes += static_cast<std::int64_t>(line.size()) + 2;
    paker.FSrcStream->SetSize(textBytes);
    paker.FSrcStream->SetPosition(0);
    TextList->SaveToStream(*paker.FSrcStream);
    // The packed file keeps the text's permissions: a private text stays private.
    paker.Pack(FileMode(chosen));
    RememberFile(chosen);
    UpdateRecentMenu();

    const long long textSize = paker.FSrcStream->Size();
    const long long packedSize = paker.FDstStream->Size();
    ShowStatus(QStringLiteral("Spakowano %1 do %2: %3 → %4%5, %6.")
                   .arg(QuotedFileName(chosen), QuotedFileName(packedName), BytesText(textSize), BytesText(packedSize),
                        Ratio(packedSize, textSize), LinesText(TextList->Count())));
}

void TForm1::ToolButton3Click()
{
    SetUpDialog("Pliki pakera Zarvo|*.ZarvoPak", ".txt");
    if (!OpenDialog1->Execute())
        return;
    RememberFolder(OpenDialog1->FileName);
    UnpackFile(OpenDialog1->FileName);
}

void TForm1::UnpackFile(const std::string& name)
{
    FCommandFile = name;
    // The header tells the text's size: a text too large is refused before
    // the packed file is even read.
    CheckPackedToShow(name);
    if (!MayDiscardEdits()) {
        ShowStatus(QStringLiteral("Nie rozpakowano %1: zmieniony tekst został w oknie.").arg(QuotedFileName(name)));
        return;
    }

    long long packedSize = 0;
    long long textSize = 0;
    {
        TPaker paker(nullptr, name);
        TProgressView progress(FStatusLabel, QStringLiteral("Rozpakowywanie %1: ").arg(QuotedFileName(name)));
        TViewAttachment attached(paker, progress);
        SetPhase(0, 500);
        paker.SetOnProgress([this, &paker](const std::string&) { Progress(paker.BytesIn(), paker.FSrcStream->Size()); });
        FListShown = false;
        TextList->Clear();
        paker.Unpack(*TextList, [&name](std::string_view text) { CheckLinesToShow(name, text, false); });
        packedSize = paker.FSrcStream->Size();
        textSize = paker.FDstStream->Size();
    } // the packed and unpacked bytes are given back before the text is shown
    Memo1->clear();
    SetPhase(500, 1000);
    try {
        ShowLines(*TextList, name);
    } catch (...) {
        TextList->Clear();
        throw;
    }
    FListShown = true;
    UpdateActions();
    RememberFile(name);
    UpdateRecentMenu();

    ShowStatus(QStringLiteral("Rozpakowano %1: %2 → %3%4, %5.")
                   .arg(QuotedFileName(name), BytesText(packedSize), BytesText(textSize), Ratio(packedSize, textSize),
                        LinesText(TextList->Count())));
}

void TForm1::OpenFile(const std::string& name)
{
    OpenDialog1->FileName = name;
    if (!SomethingAt(name)) {
        ForgetRecentFile(name);
        UpdateRecentMenu();
    }
    if (IsPackedFileName(FromFileName(name)))
        UnpackFile(name);
    else
        PackFile(name);
}

// ------------------------------------------------------- Rozpakuj do pliku…

void TForm1::UnpackToFileClick()
{
    SetUpDialog("Pliki pakera Zarvo|*.ZarvoPak", ".txt");
    if (!OpenDialog1->Execute())
        return;
    const std::string packed = OpenDialog1->FileName;
    RememberFolder(packed);
    FCommandFile = packed;
    TDialogSettings restored(*SaveDialog1);
    SaveDialog1->Filter = "Wszystkie pliki|*";
    SaveDialog1->DefaultExt.clear();
    SaveDialog1->InitialDir = FolderOf(packed);
    SaveDialog1->FileName = UnpackedFileName(packed);
    if (!SaveDialog1->Execute())
        return;
    RememberFolder(SaveDialog1->FileName);
    UnpackFileTo(packed, SaveDialog1->FileName);
}

void TForm1::UnpackFileTo(const std::string& packed, const std::string& target)
{
    FCommandFile = packed;
    if (!MayReplace(target, QStringLiteral("plik rozpakowany z %1").arg(QuotedFileName(packed)))) {
        ShowStatus(QStringLiteral("Nie rozpakowano %1: plik %2 już istnieje i został bez zmian.")
                       .arg(QuotedFileName(packed), QuotedFileName(target)));
        return;
    }
    // File to file, as the command-line tool does: the bytes stream through
    // and are never shown, so no size limit of the window applies; the
    // output is written beside its name and renamed into place, and a
    // failure or a cancel leaves nothing behind.
    Tlzrw1 unpacker(nullptr);
    unpacker.SetInputFile(packed);
    unpacker.SetOutputFile(target);
    const std::int64_t packedSize = FileLength(packed);
    TProgressView progress(FStatusLabel, QStringLiteral("Rozpakowywanie %1: ").arg(QuotedFileName(packed)));
    TViewAttachment attached(unpacker, progress);
    unpacker.SetOnProgress([this, &unpacker, packedSize](const std::string&) { Progress(unpacker.BytesIn(), packedSize); });
    unpacker.Decompress();
    RememberFile(packed);
    UpdateRecentMenu();
    ShowStatus(QStringLiteral("Rozpakowano %1 do %2: %3 → %4.")
                   .arg(QuotedFileName(packed), QuotedFileName(target), BytesText(packedSize),
                        BytesText(unpacker.BytesOut())));
}

// ------------------------------------------------------------ Zapisz jako…

std::string TForm1::TextToSave() const
{
    // Untouched, the text area shows TextList's lines: their bytes are saved
    // as they are, so nothing the view could not tell apart is lost.
    if (FListShown)
        return TextList->Text();
    const QString text = Memo1->toPlainText();
    if (text.isEmpty())
        return std::string();
    const std::string bytes = EncodeShown(text, FShownEncoding);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    for (const char c : bytes) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    out += "\r\n";
    return out;
}

int TForm1::SavedFileMode() const
{
    const int source = FileMode(FShownSource);
    if (source >= 0)
        return source;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<int>(0644 & ~mask);
}

void TForm1::SaveAsClick()
{
    SaveText();
}

bool TForm1::SaveText()
{
    if (!FShownSource.empty()) {
        SaveDialog1->InitialDir = FolderOf(FShownSource);
        // An unpacked text is offered under the name the tool would give it.
        if (IsPackedFileName(FromFileName(FShownSource)))
            SaveDialog1->FileName = UnpackedFileName(FShownSource);
    } else {
        SaveDialog1->InitialDir = StartFolder();
    }
    if (!SaveDialog1->Execute())
        return false;
    const std::string name = SaveDialog1->FileName;
    FCommandFile = name;
    RememberFolder(name);
    // What cannot be saved is told before anything is asked.
    Progress(0, 1);
    const std::string bytes = TextToSave();
    Progress(1, 2);
    if (!MayReplace(name, QStringLiteral("tekst z okna"))) {
        ShowStatus(QStringLiteral("Nie zapisano: plik %1 już istnieje i został bez zmian.").arg(QuotedFileName(name)));
        return false;
    }
    WriteWholeFile(name, bytes.data(), bytes.size(), SavedFileMode());
    // The window now holds the file just written.
    FShownSource = name;
    FShowing = true;
    Memo1->document()->setModified(false);
    FShowing = false;
    UpdateTitle();
    setWindowModified(false);
    const long long lines = bytes.empty() ? 0 : std::count(bytes.begin(), bytes.end(), '\n');
    ShowStatus(QStringLiteral("Zapisano %1: %2, %3.")
                   .arg(QuotedFileName(name), BytesText(static_cast<long long>(bytes.size())), LinesText(lines)));
    return true;
}

// ------------------------------------------------------------- O programie

void TForm1::AboutClick()
{
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("O programie"));
    box.setIconPixmap(windowIcon().pixmap(QSize(64, 64), devicePixelRatio()));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<p><b>ZarvoPaker</b> %1</p>"
                               "<p>Pakuje pliki tekstowe do plików .ZarvoPak dwoma kodekami: "
                               "LZRW1/KH (szybki) i LZH (ciaśniej pakujący).</p>"
                               "<p>Licencja MIT</p>"
                               "<p>%2</p>")
                    .arg(QStringLiteral(ZARVOPAK_VERSION), QLatin1String(MakerSite)));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// ------------------------------------------------------------ drag and drop

bool TForm1::AcceptsDrop(const QMimeData* data) const
{
    if (FBusy || FClosed || FDropPending || !data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && urls.constFirst().isLocalFile();
}

bool TForm1::DropFiles(const QList<QUrl>& urls)
{
    if (FBusy || FClosed || FDropPending || urls.isEmpty() || !urls.constFirst().isLocalFile())
        return false;
    const QString path = urls.constFirst().toLocalFile();
    const std::string name = ToFileName(path);
    const qsizetype count = urls.size();
    FDropPending = true;
    // Answered first, run after: the program the files came from does not
    // wait for the command.
    QTimer::singleShot(0, this, [this, name, count] {
        FDropPending = false;
        const bool ran = RunCommand([this, &name] { OpenFile(name); });
        if (ran && count > 1)
            ShowStatus(StatusText() + QStringLiteral(" Upuszczono %1, wzięto pierwszy: %2.")
                                          .arg(FilesText(count), QuotedFileName(name)));
    });
    return true;
}

bool TForm1::HandleDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasUrls())
            return false;
        if (AcceptsDrop(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            return false;
        if (AcceptsDrop(drop->mimeData()) && DropFiles(drop->mimeData()->urls()))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!HandleDragEvent(event))
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!HandleDragEvent(event))
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (!HandleDragEvent(event))
        event->ignore();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1->viewport() && HandleDragEvent(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zarvo

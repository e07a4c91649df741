#include "app/Unit1.h"

#include "app/ErrorDisplay.h"
#include "app/TextLimit.h"
#include "component/PackedFormat.h"
#include "platform/Files.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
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
    TProgressView(QLabel* label, QString prefix) : FLabel(label), FPrefix(std::move(prefix)) {}

    void CaptionChanged(const std::string& caption) override
    {
        FLabel->setText(FPrefix + DisplayText(caption));
    }
    void VisibleChanged(bool) override {}
    void RepaintNow() override { FLabel->repaint(); }

private:
    QLabel* FLabel;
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
    FStatusLabel = new QLabel(this);
    FStatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    statusBar()->addWidget(FStatusLabel, 1);

    const QRect form(FormLeft, FormTop, FormWidth, FormHeight);
    const QRect placed = screen() ? FitToArea(form, screen()->availableGeometry()) : form;
    move(placed.topLeft());
    resize(placed.size());

    if (!Form1)
        Form1 = this;
    FormCreate();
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
    // and beside the menu's entries.
    FPackAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FPackAction->setStatusTip(QStringLiteral("Spakuj plik tekstowy (Ctrl+P)"));
    // Ctrl+O too: showing a packed file is what opening means here.
    FUnpackAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::Key_O)});
    FUnpackAction->setStatusTip(QStringLiteral("Rozpakuj i pokaż plik .ZarvoPak (Ctrl+R, Ctrl+O)"));

    FSaveAction = new QAction(QStringLiteral("Zapisz jako…"), this);
    FSaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FSaveAction->setStatusTip(QStringLiteral("Zapisz pokazany tekst do pliku (Ctrl+S)"));
    connect(FSaveAction, &QAction::triggered, this, [this] { RunCommand(&TForm1::SaveAsClick); });

    FCloseAction = new QAction(QStringLiteral("Zakończ"), this);
    FCloseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    FCloseAction->setStatusTip(QStringLiteral("Zamknij okno (Ctrl+Q)"));
    connect(FCloseAction, &QAction::triggered, this, &QWidget::close);

    FAboutAction = new QAction(QStringLiteral("O programie"), this);
    FAboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    FAboutAction->setStatusTip(QStringLiteral("O programie (F1)"));
    connect(FAboutAction, &QAction::triggered, this, &TForm1::AboutClick);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Plik"));
    file->addAction(FPackAction);
    file->addAction(FUnpackAction);
    file->addAction(FSaveAction);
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
    // The text area and TextList stay until the running command has ended;
    // RunCommand closes the window then.
    if (FBusy) {
        FCloseWanted = true;
        event->ignore();
        return;
    }
    if (!FClosed)
        FormClose();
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
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    const QRect wanted(FormLeft, FormTop, FormWidth, FormHeight);
    const QRect outer = area.isEmpty() ? wanted : FitToArea(wanted, area);
    resize(outer.size() - frame);
    move(outer.topLeft());
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FSized)
        return;
    FSized = true;
    QTimer::singleShot(0, this, [this] { FitOnScreen(); });
}

void TForm1::UpdateActions()
{
    const bool idle = !FBusy && !FClosed;
    FPackAction->setEnabled(idle);
    FUnpackAction->setEnabled(idle);
    FSaveAction->setEnabled(idle);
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
    UpdateActions();
    std::exception_ptr error;
    try {
        command();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        ShowStatus(QStringLiteral("Błąd: ") + ErrorBoxText(ExceptionMessage(error)));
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

void TForm1::SetUpDialog(const char* filter, const char* defaultExt)
{
    OpenDialog1->InitialDir = ProgramDirectory();
    OpenDialog1->Filter = filter;
    OpenDialog1->DefaultExt = defaultExt;
}

void TForm1::ShowLines(const TStringList& lines, const std::string& source)
{
    FShownEncoding = ListEncoding(lines);
    FShownSource = source;
    // As setPlainText, but in pieces: the text area keeps its own copy of
    // the text, and a whole second one beside it would double the peak.
    QTextDocument* document = Memo1->document();
    document->clear();
    document->setUndoRedoEnabled(false);
    {
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        ForEachShownPiece(lines, FShownEncoding, 1 << 20, [&cursor](const QString& piece) { cursor.insertText(piece); });
        cursor.endEditBlock();
    }
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    Memo1->moveCursor(QTextCursor::Start);
}

void TForm1::ShowStatus(const QString& text)
{
    FStatusLabel->setText(text);
}

QString TForm1::StatusText() const
{
    return FStatusLabel->text();
}

void TForm1::ToolButton1Click()
{
    SetUpDialog("Pliki tekstowe|*.txt", ".ZarvoPak");
    if (!OpenDialog1->Execute())
        return;
    PackFile(OpenDialog1->FileName);
}

void TForm1::PackFile(const std::string& chosen)
{
    // Refused before anything changes or any memory is taken for it.
    CheckTextToPack(chosen);

    FListShown = false;
    // The file is read twice on purpose: once for the text area, and once
    // into TextList, whose lines saved with CR LF are the packed bytes that
    // packed files and their readers rely on.
    Memo1->clear();
    // Both reads count the lines before splitting them: each line shown
    // costs memory of its own, however short.
    auto load = [&chosen](TStringList& list) {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(chosen);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        CheckLinesToShow(chosen, text, true);
        list.SetText(text);
    };
    {
        TStringList shown;
        load(shown);
        ShowLines(shown, chosen);
    }
    TextList->Clear();
    load(*TextList);
    FListShown = true;

    const std::string packedName = ChangeFileExt(chosen, ".ZarvoPak");
    TPaker paker(nullptr, packedName);
    TProgressView progress(FStatusLabel, QStringLiteral("Pakowanie %1: ").arg(QuotedFileName(chosen)));
    TViewAttachment attached(paker, progress);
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
    UnpackFile(OpenDialog1->FileName);
}

void TForm1::UnpackFile(const std::string& name)
{
    // The header tells the text's size: a text too large is refused before
    // the packed file is even read.
    CheckPackedToShow(name);

    long long packedSize = 0;
    long long textSize = 0;
    {
        TPaker paker(nullptr, name);
        TProgressView progress(FStatusLabel, QStringLiteral("Rozpakowywanie %1: ").arg(QuotedFileName(name)));
        TViewAttachment attached(paker, progress);
        FListShown = false;
        TextList->Clear();
        paker.Unpack(*TextList, [&name](std::string_view text) { CheckLinesToShow(name, text, false); });
        packedSize = paker.FSrcStream->Size();
        textSize = paker.FDstStream->Size();
    } // the packed and unpacked bytes are given back before the text is shown
    Memo1->clear();
    ShowLines(*TextList, name);
    FListShown = true;

    ShowStatus(QStringLiteral("Rozpakowano %1: %2 → %3%4, %5.")
                   .arg(QuotedFileName(name), BytesText(packedSize), BytesText(textSize), Ratio(packedSize, textSize),
                        LinesText(TextList->Count())));
}

// ------------------------------------------------------------ Zapisz jako…

std::string TForm1::TextToSave() const
{
    // Untouched, the text area shows TextList's lines: their bytes are saved
    // as they are, so nothing the view could not tell apart is lost.
    if (FListShown && !Memo1->document()->isModified())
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
    if (!FShownSource.empty()) {
        const auto slash = FShownSource.rfind('/');
        SaveDialog1->InitialDir = slash == std::string::npos ? std::string() : FShownSource.substr(0, slash + 1);
        // An unpacked text is offered under the name the tool would give it.
        if (IsPackedFileName(FromFileName(FShownSource)))
            SaveDialog1->FileName = UnpackedFileName(FShownSource);
    } else {
        SaveDialog1->InitialDir = ProgramDirectory();
    }
    if (!SaveDialog1->Execute())
        return;
    const std::string name = SaveDialog1->FileName;
    const std::string bytes = TextToSave();
    WriteWholeFile(name, bytes.data(), bytes.size(), SavedFileMode());
    const long long lines = bytes.empty() ? 0 : std::count(bytes.begin(), bytes.end(), '\n');
    ShowStatus(QStringLiteral("Zapisano %1: %2, %3.")
                   .arg(QuotedFileName(name), BytesText(static_cast<long long>(bytes.size())), LinesText(lines)));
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
    QTimer::singleShot(0, this, [this, name, count, packed = IsPackedFileName(path)] {
        FDropPending = false;
        OpenDialog1->FileName = name;
        const bool ran = RunCommand([this, &name, packed] { packed ? UnpackFile(name) : PackFile(name); });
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

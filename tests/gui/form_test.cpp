// The main window driven as a person would, headless: the dialog answers from
// a script, the error box is recorded, and both commands run through the
// toolbar actions, their keys and files dropped on the window.
#include "GuiSupport.h"

#include "app/Display.h"
#include "app/ElidedLabel.h"
#include "app/TextLimit.h"
#include "component/PackedFormat.h"
#include "app/Unit1.h"
#include "platform/Files.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QMessageBox>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>

using namespace zarvo;
using namespace zarvo::gui;

// The largest block taken with new since the last reset: the size limit must
// refuse a text before any memory is taken for it.
namespace {
std::atomic<std::size_t> LargestAllocation{0};
}

void* operator new(std::size_t size)
{
    std::size_t seen = LargestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !LargestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every other form goes the same way, so that memory taken by one form and
// given back by another (Qt does both) meets one allocator, also where a
// sanitizer brings forms of its own.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// What the dialog was set to when a command showed it.
struct TDialogSeen {
    std::string initialDir, filter, defaultExt, fileName;
};

int ModeOf(const QString& name)
{
    struct stat st {};
    return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A Fast packed stream of `blocks` equal full blocks of text lines and a
// last block of one byte, built from one packed block: a small file that
// really unpacks to blocks * 32 KiB + 1 bytes.
std::string ManyBlocks(int blocks)
{
    std::string line = "abcdefghijklmnopqrstuvwxyz0123\r\n";
    std::string block;
    while (block.size() < 32768)
        block += line;
    const std::string two = PackedBy(block + block + "x", TCompressMode::Fast);
    // magic, size, then items: a 16-bit length and that many bytes each.
    const std::size_t first = 8;
    const std::size_t itemSize = 2 + (std::uint8_t(two[first]) | std::uint8_t(two[first + 1]) << 8);
    const std::string item = two.substr(first, itemSize);
    const std::string last = two.substr(first + 2 * itemSize);
    const std::uint32_t size = std::uint32_t(blocks) * 32768u + 1u;
    std::string out = two.substr(0, 4);
    for (int i = 0; i < 4; ++i)
        out += char((size >> (8 * i)) & 0xFF);
    for (int i = 0; i < blocks; ++i)
        out += item;
    return out + last;
}

// A file that claims `length` bytes and takes almost no disk.
void WriteSparse(const QString& path, const std::string& head, qint64 length)
{
    WriteFile(path, head);
    QFile f(path);
    if (!f.resize(length))
        qFatal("cannot grow %s", qPrintable(path));
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    TForm1* form = nullptr;
    std::deque<std::optional<std::string>> answers; // what the "person" picks
    std::vector<TDialogSeen> seen;
    // Every error box is recorded, so an unexpected one fails a test instead of hanging it.
    std::unique_ptr<TErrorRecorder> recorder;
    // Every question too; unanswered ones get the safe answer, Cancel.
    std::unique_ptr<TQuestionRecorder> questions;
    QTemporaryDir settingsDir;

    QString path(const QString& name) const { return dir.filePath(name); }
    std::string file(const QString& name) const { return path(name).toStdString(); }

    void choose(const QString& name) { answers.push_back(file(name)); }
    void cancel() { answers.push_back(std::nullopt); }
    void pack() { form->PackAction()->trigger(); }
    void unpack() { form->UnpackAction()->trigger(); }
    QString memo() const { return form->Memo1->toPlainText(); }
    std::vector<std::string> list() const { return TextList ? TextList->Lines() : std::vector<std::string>{}; }
    static void bothCommands()
    {
        QTest::addColumn<bool>("packing");
        QTest::newRow("pack") << true;
        QTest::newRow("unpack") << false;
    }

private slots:
    void initTestCase()
    {
        Application.Title = "ZarvoPaker";
        QVERIFY(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }

    void init()
    {
        QVERIFY(dir.isValid());
        answers.clear();
        seen.clear();
        recorder = std::make_unique<TErrorRecorder>();
        questions = std::make_unique<TQuestionRecorder>();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "ZarvoPaker", "ZarvoPaker").clear();
        form = new TForm1;
        auto chooser = [this](const TFileDialog& d) -> std::optional<std::string> {
            seen.push_back({d.InitialDir, d.Filter, d.DefaultExt, d.FileName});
            if (answers.empty())
                return std::nullopt;
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
        form->OpenDialog1->SetChooser(chooser);
        form->SaveDialog1->SetChooser(chooser);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    void cleanup()
    {
        delete form;
        form = nullptr;
        recorder.reset();
        questions.reset();
        QVERIFY(TextList == nullptr);
        for (const QString& name : Listing(dir.path()))
            QFile::remove(path(name));
    }

    // ---------------------------------------------------------------- form

    void formHasItsPartsAndSettings()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("ZarvoPaker     www.zarvopaker.example   luty 2007"));
        QCOMPARE(form->pos(), QPoint(268, 186));
        QTRY_COMPARE(form->frameGeometry().size(), QSize(578, 322)); // the outer size, frame included
        QVERIFY(!form->windowIcon().pixmap(32, 32).isNull());

        QCOMPARE(form->ToolBar1->height(), 29);
        QVERIFY(!form->ToolBar1->isMovable());
        const std::pair<QToolButton*, const char*> buttons[] = {{form->ToolButton1, "Spakuj"},
                                                                {form->ToolButton3, "Rozpakuj"}};
        for (const auto& [button, hint] : buttons) {
            QCOMPARE(button->height(), 25);
            QCOMPARE(button->toolTip(), QString::fromUtf8(hint));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(button->autoRaise());
            QCOMPARE(button->iconSize(), QSize(16, 16));
        }
        // The pictures are resources of a static library: a dropped resource
        // would load as a null icon.
        QCOMPARE(form->ImageList1->Count(), 2);
        for (int i = 0; i < 2; ++i) {
            const QPixmap pixmap = form->ImageList1->Image(i).pixmap(16, 16);
            QVERIFY(!pixmap.isNull());
            QCOMPARE(pixmap.size(), QSize(16, 16));
        }
        QVERIFY(form->ImageList1->Image(0).pixmap(16, 16).toImage() !=
                form->ImageList1->Image(1).pixmap(16, 16).toImage());

        QCOMPARE(form->centralWidget(), form->Memo1);
        QCOMPARE(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!form->Memo1->isReadOnly());
        QVERIFY(memo().isEmpty());
        QVERIFY(TextList != nullptr && TextList->Count() == 0);
        QCOMPARE(form->SaveDialog1->Filter, std::string("Plik tekstowy|*.txt"));
    }

    // ---------------------------------------------------------------- pack

    void packWritesTheFileBeside_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("packed");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("notes.txt, CR LF") << "notes.txt" << QByteArray("first\r\nsecond\r\n") << "notes.ZarvoPak"
                                          << QStringList{"first", "second"};
        QTest::newRow("LF endings become CR LF") << "lf.txt" << QByteArray("one\ntwo\n\nfour\n") << "lf.ZarvoPak"
                                                 << QStringList{"one", "two", "", "four"};
        QTest::newRow("last line without ending") << "tail.txt" << QByteArray("a\r\nb") << "tail.ZarvoPak"
                                                  << QStringList{"a", "b"};
        QTest::newRow("no extension") << "README" << QByteArray("x\r\n") << "README.ZarvoPak" << QStringList{"x"};
        QTest::newRow("empty file") << "empty.txt" << QByteArray() << "empty.ZarvoPak" << QStringList{};
    }
    void packWritesTheFileBeside()
    {
        QFETCH(QString, chosen);
        QFETCH(QByteArray, text);
        QFETCH(QString, packed);
        QFETCH(QStringList, lines);
        WriteFile(path(chosen), text.toStdString());
        auto& errors = *recorder;
        choose(chosen);
        pack();
        QCOMPARE(errors.texts, QStringList{});

        // Equal to what the component packs in Good mode from the same text
        // with CR LF endings.
        const std::string crlf = lines.isEmpty() ? std::string() : lines.join("\r\n").toStdString() + "\r\n";
        QCOMPARE(ReadFile(path(packed)), PackedBy(crlf, TCompressMode::Good));
        // ...and to what the command-line packer writes for that text.
        WriteFile(path("crlf.txt"), crlf);
        QProcess cli;
        cli.start(QString::fromUtf8(ZP_CLI), {"pack", "-q", "-m", "good", "-f", "-o", path("cli.ZarvoPak"), path("crlf.txt")});
        QVERIFY(cli.waitForFinished(30000) && cli.exitCode() == 0);
        QCOMPARE(ReadFile(path(packed)), ReadFile(path("cli.ZarvoPak")));
        QCOMPARE(memo(), lines.join('\n'));
        QCOMPARE(int(list().size()), int(lines.size()));
        QCOMPARE(ReadFile(path(chosen)), text.toStdString()); // the text file is only read
        QVERIFY(form->StatusText().startsWith(QStringLiteral("Spakowano „%1” do „%2”").arg(chosen, packed)));
    }

    // The text area only shows text: what the user typed is never packed.
    void typedTextIsDiscardedByTheNextPack()
    {
        WriteFile(path("n.txt"), "on disk\r\n");
        form->Memo1->setPlainText("typed by hand");
        choose("n.txt");
        pack();
        QCOMPARE(memo(), QStringLiteral("on disk"));
        QCOMPARE(ReadFile(path("n.ZarvoPak")), PackedBy("on disk\r\n", TCompressMode::Good));
    }

    // Text is packed as the bytes on disk; the view decodes them, and a zero
    // byte neither ends the line nor the file.
    void packKeepsEveryByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("windows-1250") << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\r\n")
                                      << QStringLiteral("Zażółć gęślą jaźń");
        QTest::newRow("utf-8") << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n") << QStringLiteral("Zażółć");
    }
    void packKeepsEveryByte()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        WriteFile(path("bytes.txt"), text.toStdString());
        choose("bytes.txt");
        pack();
        QCOMPARE(memo(), shown);
        QCOMPARE(ReadFile(path("bytes.ZarvoPak")), PackedBy(text.toStdString(), TCompressMode::Good));
        // And back: the unpacked lines hold the same bytes.
        choose("bytes.ZarvoPak");
        unpack();
        QCOMPARE(memo(), shown);
        QCOMPARE(QByteArray::fromStdString(TextList->Text()), text);
    }

    void packReplacesAnOlderPackedFile()
    {
        WriteFile(path("r.txt"), "new\r\n");
        WriteFile(path("r.ZarvoPak"), std::string(10000, 'o'));
        questions->answers = {TAnswer::Yes}; // "Zastąp"
        choose("r.txt");
        pack();
        QCOMPARE(questions->texts.size(), 1);
        QVERIFY(questions->texts[0].startsWith(QStringLiteral("Plik „r.ZarvoPak” już istnieje. Zastąpić go?")));
        QCOMPARE(ReadFile(path("r.ZarvoPak")), PackedBy("new\r\n", TCompressMode::Good));
        QCOMPARE(Listing(dir.path()), (QStringList{"r.ZarvoPak", "r.txt"}));
    }

    // A file that cannot be read fails after the text area was cleared.
    void packOfAMissingFileShowsTheErrorOnAnEmptyArea()
    {
        form->Memo1->setPlainText("before");
        auto& errors = *recorder;
        choose("missing.txt");
        pack();
        QCOMPARE(errors.texts.size(), 1);
        QCOMPARE(errors.titles, QStringList{"ZarvoPaker"});
        QVERIFY(errors.texts[0].contains("missing.txt"));
        QVERIFY(errors.texts[0].endsWith("No such file or directory."));
        QVERIFY(memo().isEmpty());
        QCOMPARE(Listing(dir.path()), QStringList{});
    }

    // -------------------------------------------------------------- unpack

    void unpackShowsTheLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("mode");
        QTest::newRow("lines") << QByteArray("one\r\ntwo\r\nthree\r\n") << QStringList{"one", "two", "three"}
                               << int(TCompressMode::Fast);
        QTest::newRow("last line without ending") << QByteArray("one\r\nlast") << QStringList{"one", "last"}
                                                  << int(TCompressMode::Fast);
        QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc") << QStringList{"a", "b", "c"}
                                        << int(TCompressMode::Fast);
        QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nx\r\n") << QStringList{"", "", "x"}
                                          << int(TCompressMode::Fast);
        QTest::newRow("good mode") << QByteArray("g1\r\ng2\r\n") << QStringList{"g1", "g2"}
                                   << int(TCompressMode::Good);
        // Packed by another program: shown, the zero byte as its symbol.
        QTest::newRow("zero byte") << QByteArray("ab\0cd\r\nnext line\r\n", 18)
                                   << QStringList{QStringLiteral("ab\u2400cd"), "next line"} << int(TCompressMode::Good);
    }
    void unpackShowsTheLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        QFETCH(int, mode);
        WriteFile(path("u.ZarvoPak"), PackedBy(text.toStdString(), TCompressMode(mode)));
        form->Memo1->setPlainText("before");
        auto& errors = *recorder;
        choose("u.ZarvoPak");
        unpack();
        QCOMPARE(errors.texts, QStringList{});
        QCOMPARE(memo(), lines.join('\n'));
        QCOMPARE(int(list().size()), int(lines.size()));
        QCOMPARE(Listing(dir.path()), QStringList{"u.ZarvoPak"}); // unpacking writes nothing
        QVERIFY(form->StatusText().startsWith(QStringLiteral("Rozpakowano „u.ZarvoPak”")));
        // The lines hold the bytes unpacked, a zero byte included.
        QCOMPARE(QByteArray::fromStdString(TextList->Count() ? (*TextList)[0] : std::string()),
                 text.left(text.indexOf('\r') < 0 ? text.size() : text.indexOf('\r')).split('\n').value(0));
    }

    void unpackOfAnEmptyStreamEmptiesTheArea()
    {
        WriteFile(path("e.ZarvoPak"), PackedBy("", TCompressMode::Fast));
        form->Memo1->setPlainText("old text");
        TextList->Add("old line");
        choose("e.ZarvoPak");
        unpack();
        QVERIFY(memo().isEmpty());
        QCOMPARE(TextList->Count(), 0);
    }

    void unpackErrorsShowInTheBox_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bad file") << QByteArray("This is plain text, not packed.")
                                  << "Lzrw1 decompression : input stream contains no valid header !";
        QTest::newRow("short file") << QByteArray("WR") << "Lzrw1 : Error reading from input stream !";
        QTest::newRow("empty file") << QByteArray() << "Lzrw1 : Error reading from input stream !";
    }
    void unpackErrorsShowInTheBox()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        WriteFile(path("bad.ZarvoPak"), content.toStdString());
        form->Memo1->setPlainText("still here");
        TextList->Add("gone");
        auto& errors = *recorder;
        choose("bad.ZarvoPak");
        unpack();
        QCOMPARE(errors.titles, QStringList{"ZarvoPaker"});
        QCOMPARE(errors.texts, QStringList{shown});
        QCOMPARE(memo(), QStringLiteral("still here"));
        QCOMPARE(TextList->Count(), 0);
        // The status bar names the file that failed.
        QCOMPARE(form->StatusText(), QStringLiteral("Błąd: „bad.ZarvoPak”: ") + shown);
        // The program goes on: the next command works.
        WriteFile(path("good.ZarvoPak"), PackedBy("fine\r\n", TCompressMode::Fast));
        choose("good.ZarvoPak");
        unpack();
        QCOMPARE(memo(), QStringLiteral("fine"));
    }

    // The real box: critical icon, the application's title, one OK button.
    void theErrorBoxIsACriticalMessageBox()
    {
        WriteFile(path("bad.ZarvoPak"), "XXXXYYYY");
        SetErrorDisplay({});
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int polls = 0;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (++polls > 500) { // five seconds: give up, the test fails below
                poll.stop();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QCOMPARE(box->buttons().size(), 1);
            poll.stop();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        choose("bad.ZarvoPak");
        unpack();
        poll.stop();
        QCOMPARE(title, QStringLiteral("ZarvoPaker"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(text, QStringLiteral("Lzrw1 decompression : input stream contains no valid header !"));
        QVERIFY(form->isVisible());
    }

    // -------------------------------------------------------------- dialog

    // Both commands start the dialog in the folder used last (at first the
    // program's folder, which the tests may write) with their own filter
    // and extension, and offer the name chosen last.
    void dialogIsSetUpBeforeEveryUse()
    {
        WriteFile(path("a.txt"), "a\r\n");
        choose("a.txt");
        pack();
        cancel();
        unpack();
        cancel();
        pack();
        QCOMPARE(int(seen.size()), 3);
        QCOMPARE(seen[0].initialDir, ProgramDirectory());
        QCOMPARE(seen[1].initialDir, dir.path().toStdString() + "/");
        QCOMPARE(seen[2].initialDir, dir.path().toStdString() + "/");
        QCOMPARE(seen[0].filter, std::string("Pliki tekstowe|*.txt"));
        QCOMPARE(seen[0].defaultExt, std::string(".ZarvoPak"));
        QCOMPARE(seen[0].fileName, std::string());
        QCOMPARE(seen[1].filter, std::string("Pliki pakera Zarvo|*.ZarvoPak"));
        QCOMPARE(seen[1].defaultExt, std::string(".txt"));
        QCOMPARE(seen[1].fileName, file("a.txt"));
        QCOMPARE(seen[2].fileName, file("a.txt")); // a cancel keeps it
    }

    // Qt's own dialog gets the settings: the folder, the filter written the
    // Qt way, the name chosen last; and it takes a typed name that does not
    // exist yet.
    void qtDialogShowsTheSettings()
    {
        TFileDialog dialog(TFileDialog::TKind::Open, form);
        dialog.InitialDir = dir.path().toStdString() + "/";
        dialog.Filter = "Pliki pakera Zarvo|*.ZarvoPak";
        QString folder, selected;
        QStringList filters;
        bool acceptOpen = false;
        const QString typed = path("not-there-yet.ZarvoPak");
        auto answer = [&](bool accept) {
            QTimer::singleShot(0, this, [&, accept] {
                QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr);
                auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                folder = box->directory().absolutePath();
                filters = box->nameFilters();
                selected = box->selectedFiles().value(0);
                acceptOpen = box->acceptMode() == QFileDialog::AcceptOpen;
                if (!accept) {
                    box->reject();
                    return;
                }
                box->selectFile(typed);
                static_cast<QDialog*>(box)->accept(); // the slot is public on QDialog
            });
        };
        answer(true);
        QVERIFY(dialog.Execute());
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        QCOMPARE(filters, QStringList{"Pliki pakera Zarvo (*.ZarvoPak)"});
        QVERIFY(acceptOpen);
        QCOMPARE(dialog.FileName, typed.toStdString());

        answer(false);
        QVERIFY(!dialog.Execute());
        QCOMPARE(selected, typed); // offered again
        QCOMPARE(dialog.FileName, typed.toStdString());
    }

    // A typed name without extension that names no file gets the default
    // extension; an existing file is taken as it is.
    void defaultExtensionCompletesATypedName()
    {
        WriteFile(path("plain"), "x");
        TFileDialog dialog(TFileDialog::TKind::Open, form);
        dialog.DefaultExt = ".txt";
        std::string answer;
        dialog.SetChooser([&](const TFileDialog&) { return std::optional<std::string>(answer); });
        answer = file("plain");
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, file("plain"));
        answer = file("typed");
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, file("typed.txt"));
        answer = file("typed.md");
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, file("typed.md"));
    }

    void cancelChangesNothing_data() { bothCommands(); }
    void cancelChangesNothing()
    {
        QFETCH(bool, packing);
        WriteFile(path("c.txt"), "shown\r\n");
        choose("c.txt");
        pack();
        form->Memo1->appendPlainText("typed");
        const QString memoBefore = memo();
        const auto listBefore = list();
        const QStringList filesBefore = Listing(dir.path());
        const std::string packedBefore = ReadFile(path("c.ZarvoPak"));
        const QString statusBefore = form->StatusText();
        auto& errors = *recorder;
        cancel();
        packing ? pack() : unpack();
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(memo(), memoBefore);
        QVERIFY(list() == listBefore);
        QCOMPARE(Listing(dir.path()), filesBefore);
        QCOMPARE(ReadFile(path("c.ZarvoPak")), packedBefore);
        QCOMPARE(form->StatusText(), statusBefore);
        QCOMPARE(errors.texts, QStringList{});
        QCOMPARE(form->OpenDialog1->FileName, file("c.txt"));
    }

    // ------------------------------------------------------------ re-entry

    // While a command runs inside the message pump, the other command and a
    // second one of its kind are refused, and closing cancels it: the window
    // closes as soon as the command has stopped, leaving no packed file.
    void reentryIsRefusedWhileACommandRuns_data()
    {
        QTest::addColumn<bool>("packing");
        QTest::newRow("during pack") << true;
        QTest::newRow("during unpack") << false;
    }
    void reentryIsRefusedWhileACommandRuns()
    {
        QFETCH(bool, packing);
        const std::string text = LargeText(200000);
        WriteFile(path("big.txt"), text);
        WriteFile(path("big.ZarvoPak"), PackedBy(text, TCompressMode::Fast));
        WriteFile(path("other.ZarvoPak"), PackedBy("other\r\n", TCompressMode::Fast));
        choose(packing ? "big.txt" : "big.ZarvoPak");
        choose("other.ZarvoPak"); // would be taken by a second command
        questions->answers = {TAnswer::Yes}; // packing replaces big.ZarvoPak

        int pumps = 0;
        bool enabledSeen = false;
        bool visibleAfterClose = false;
        TPumpHook pump;
        pump.hook = [&] {
            if (++pumps != 2)
                return;
            enabledSeen = form->PackAction()->isEnabled() || form->UnpackAction()->isEnabled() ||
                          form->ToolButton1->isEnabled() || form->ToolButton3->isEnabled();
            QTest::mouseClick(form->ToolButton3, Qt::LeftButton);
            QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
            form->UnpackAction()->trigger();
            QVERIFY(!form->RunCommand(&TForm1::ToolButton1Click));
            form->close();
            visibleAfterClose = form->isVisible() && TextList != nullptr;
        };
        auto& errors = *recorder;
        packing ? pack() : unpack();
        pump.hook = nullptr;

        QVERIFY(pumps >= 2);
        QVERIFY(!enabledSeen);
        QVERIFY(visibleAfterClose);
        QCOMPARE(int(seen.size()), 1); // the dialog was shown once
        QCOMPARE(errors.texts, QStringList{});
        // The command stopped, then the window closed: an unpacked text was
        // never shown; a text to pack was shown whole (the close came while
        // it was packed) but never written.
        QVERIFY(!form->isVisible());
        QVERIFY(TextList == nullptr);
        QStringList expected;
        for (const auto& line : TStringList::SplitLines(text))
            expected.append(QString::fromStdString(line));
        QCOMPARE(memo(), packing ? expected.join('\n') : QString());
        QCOMPARE(ReadFile(path("big.ZarvoPak")), PackedBy(text, TCompressMode::Fast));
        QCOMPARE(Listing(dir.path()), (QStringList{"big.ZarvoPak", "big.txt", "other.ZarvoPak"}));
    }

    // Progress comes from the component's own captions, shown in the status bar.
    void statusBarShowsProgressAndResult()
    {
        const std::string text = LargeText(100000);
        WriteFile(path("p.ZarvoPak"), PackedBy(text, TCompressMode::Fast));
        QStringList statuses;
        TPumpHook pump;
        pump.hook = [&] {
            if (statuses.isEmpty() || statuses.back() != form->StatusText())
                statuses.append(form->StatusText());
        };
        choose("p.ZarvoPak");
        unpack();
        QVERIFY2(std::any_of(statuses.begin(), statuses.end(),
                             [](const QString& s) {
                                 return s.startsWith(QStringLiteral("Rozpakowywanie „p.ZarvoPak”: (LZRW1/KH) Bytes in : "));
                             }),
                 qPrintable(statuses.join(" | ")));
        const QString done = form->StatusText();
        QVERIFY2(done.startsWith(QStringLiteral("Rozpakowano „p.ZarvoPak”: ")), qPrintable(done));
        QVERIFY2(done.contains(BytesText(qint64(text.size())) + QStringLiteral(", stopień kompresji ")), qPrintable(done));
        QVERIFY2(done.endsWith(QStringLiteral(" wierszy.")) || done.endsWith(QStringLiteral(" wiersze.")),
                 qPrintable(done));
    }

    // ----------------------------------------------------------- size limit

    // A text above the limit is refused from the packed file's header, or the
    // text file's length, before any memory is taken for it; nothing shown or
    // on disk changes, and the box and the status bar say why.
    void tooLargeATextIsRefused_data()
    {
        QTest::addColumn<bool>("packing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said"); // the start of the message
        QTest::addColumn<qint64>("size");  // named in the message
        const qint64 limit = MaxShownTextSize;
        QTest::newRow("header claims limit + 1, and the file holds it")
            << false << "many.ZarvoPak" << QStringLiteral("Tekst w pliku „many.ZarvoPak” ma ") << limit + 1;
        QTest::newRow("header claims 2 GiB - 1") << false << "huge.ZarvoPak"
                                                 << QStringLiteral("Tekst w pliku „huge.ZarvoPak” ma ")
                                                 << qint64(INT32_MAX);
        QTest::newRow("packed file longer than any text shown")
            << false << "long.ZarvoPak" << QStringLiteral("Plik „long.ZarvoPak” ma ") << 2 * limit + 1;
        QTest::newRow("text of limit + 1") << true << "big.txt" << QStringLiteral("Plik „big.txt” ma ")
                                           << limit + 1;
    }
    void tooLargeATextIsRefused()
    {
        QFETCH(bool, packing);
        QFETCH(QString, name);
        QFETCH(QString, said);
        QFETCH(qint64, size);
        if (name == "many.ZarvoPak")
            WriteFile(path(name), ManyBlocks(int(MaxShownTextSize / 32768)));
        else if (name == "huge.ZarvoPak")
            WriteFile(path(name), PackedBy("", TCompressMode::Good).substr(0, 4) + "\xFF\xFF\xFF\x7F" +
                                      std::string(100, 'x'));
        else if (name == "long.ZarvoPak")
            WriteSparse(path(name), PackedBy("short\r\n", TCompressMode::Fast), size);
        else
            WriteSparse(path(name), "line\r\n", size);
        QVERIFY(QFileInfo(path(name)).size() < (8 << 20) || name != "many.ZarvoPak");
        const QStringList files = Listing(dir.path());
        form->Memo1->setPlainText("still here");
        auto& errors = *recorder;
        choose(name);
        LargestAllocation = 0;
        packing ? pack() : unpack();
        QVERIFY2(LargestAllocation < (1u << 20), qPrintable(QString::number(LargestAllocation)));
        QCOMPARE(errors.texts.size(), 1);
        const QString text = errors.texts[0];
        QVERIFY2(text.startsWith(said + BytesText(size) + " ("), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("do 64 MiB")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("„zarvopak cat”")) && text.contains(QStringLiteral("dowolnej wielkości")),
                 qPrintable(text));
        QVERIFY(text.endsWith('.'));
        QCOMPARE(form->StatusText(), QStringLiteral("Błąd: ") + text);
        QCOMPARE(memo(), QStringLiteral("still here"));
        QCOMPARE(Listing(dir.path()), files);
    }

    // Every line costs memory of its own: a text of too many lines is refused
    // once read, before it is split into lines.
    void tooManyLinesAreRefused_data() { bothCommands(); }
    void tooManyLinesAreRefused()
    {
        QFETCH(bool, packing);
        const std::string text(std::size_t(MaxShownLines + 1), '\n');
        const QString name = packing ? "lines.txt" : "lines.ZarvoPak";
        WriteFile(path(name), packing ? text : PackedBy(text, TCompressMode::Fast));
        const QStringList files = Listing(dir.path());
        form->Memo1->setPlainText("still here");
        auto& errors = *recorder;
        choose(name);
        LargestAllocation = 0;
        packing ? pack() : unpack();
        QVERIFY2(LargestAllocation < (16u << 20), qPrintable(QString::number(LargestAllocation)));
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY2(errors.texts[0].startsWith(QStringLiteral("Tekst w pliku „%1” ma 2\u00A0000\u00A0001 wierszy, a okno "
                                                           "pokazuje teksty do 2\u00A0000\u00A0000 wierszy.")
                                                .arg(name)),
                 qPrintable(errors.texts[0]));
        QVERIFY(errors.texts[0].contains(QStringLiteral("„zarvopak cat”")));
        QCOMPARE(Listing(dir.path()), files);
        // Refused before anything changes, for either command.
        QCOMPARE(memo(), QStringLiteral("still here"));
    }

    // At the limit a file is taken: it fails, if at all, for what it holds.
    void aHeaderAtTheLimitIsTaken()
    {
        WriteFile(path("edge.ZarvoPak"), ManyBlocks(1).substr(0, 4) + "\x00\x00\x00\x04" + "\x05");
        auto& errors = *recorder;
        choose("edge.ZarvoPak");
        unpack();
        QCOMPARE(errors.texts, QStringList{"Lzrw1 : Error reading from input stream !"});
    }

    // A pipe has no length to check and might never end: refused.
    void packingAPipeIsRefused()
    {
        QVERIFY(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600) == 0);
        auto& errors = *recorder;
        choose("fifo");
        pack();
        QCOMPARE(errors.texts, QStringList{"„fifo” nie jest zwykłym plikiem, a okno czyta tylko zwykłe pliki."});
    }

    // ------------------------------------------------------------ mode kept

    void packKeepsTheTextsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group may read") << 0640;
        QTest::newRow("setuid is not copied") << 04755;
    }
    void packKeepsTheTextsMode()
    {
        QFETCH(int, mode);
        WriteFile(path("m.txt"), "tajne\r\n");
        QVERIFY(::chmod(QFile::encodeName(path("m.txt")).constData(), mode_t(mode)) == 0);
        WriteFile(path("m.ZarvoPak"), "older, readable by all");
        QVERIFY(::chmod(QFile::encodeName(path("m.ZarvoPak")).constData(), 0644) == 0);
        questions->answers = {TAnswer::Yes};
        choose("m.txt");
        pack();
        QCOMPARE(ReadFile(path("m.ZarvoPak")), PackedBy("tajne\r\n", TCompressMode::Good));
        QCOMPARE(ModeOf(path("m.ZarvoPak")), mode & 0777);
    }

    // --------------------------------------------------------- Zapisz jako…

    // The lines shown, each ended by CR LF, in the character set they were
    // shown in; typed text is saved too, in that same character set.
    void saveAsWritesTheLinesShown_data()
    {
        QTest::addColumn<bool>("packing");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray utf8("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\ngo\xC5\x9B\xC4\x87");
        const QByteArray cp1250("Za\xBF\xF3\xB3\xE6\r\n\xA0g\xEA\x9Cl\xB9 \x81\r\n");
        QTest::newRow("utf-8 packed") << true << utf8 << QString()
                                      << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\ngo\xC5\x9B\xC4\x87\r\n");
        QTest::newRow("windows-1250 unpacked") << false << cp1250 << QString() << cp1250;
        QTest::newRow("utf-8, a line typed") << false << utf8 << QStringLiteral("łoś")
                                             << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\ngo\xC5\x9B\xC4\x87\r\n"
                                                           "\xC5\x82o\xC5\x9B\r\n");
        QTest::newRow("windows-1250, a line typed") << true << QByteArray("\xBF\xF3\xB3w\r\n") << QStringLiteral("łoś")
                                                    << QByteArray("\xBF\xF3\xB3w\r\n\xB3o\x9C\r\n");
    }
    void saveAsWritesTheLinesShown()
    {
        QFETCH(bool, packing);
        QFETCH(QByteArray, text);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        const QString source = packing ? "s.txt" : "s.ZarvoPak";
        WriteFile(path(source), packing ? text.toStdString() : PackedBy(text.toStdString(), TCompressMode::Good));
        choose(source);
        packing ? pack() : unpack();
        if (!typed.isEmpty())
            form->Memo1->appendPlainText(typed);
        auto& errors = *recorder;
        choose("zapis"); // a typed name without extension
        QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(errors.texts, QStringList{});
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(seen[1].filter, std::string("Plik tekstowy|*.txt"));
        QCOMPARE(seen[1].defaultExt, std::string(".txt"));
        QCOMPARE(QByteArray::fromStdString(ReadFile(path("zapis.txt"))), saved);
        QVERIFY2(form->StatusText().startsWith(QStringLiteral("Zapisano „zapis.txt”")), qPrintable(form->StatusText()));
        // An unpacked text is offered under the name the tool gives it.
        if (!packing)
            QCOMPARE(seen[1].fileName, file("s.txt"));
    }

    // The new file has its source's permissions, or 0644 less the umask
    // when the text came from no file; it replaces an older one wholly.
    void saveAsGivesTheMode_data()
    {
        QTest::addColumn<int>("sourceMode"); // -1: text typed into the window
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("mode");
        QTest::newRow("source 0600") << 0600 << 022 << 0600;
        QTest::newRow("source 0664") << 0664 << 077 << 0664;
        QTest::newRow("no source, umask 022") << -1 << 022 << 0644;
        QTest::newRow("no source, umask 027") << -1 << 027 << 0640;
    }
    void saveAsGivesTheMode()
    {
        QFETCH(int, sourceMode);
        QFETCH(int, umask);
        QFETCH(int, mode);
        if (sourceMode >= 0) {
            WriteFile(path("src.txt"), "a\n");
            QVERIFY(::chmod(QFile::encodeName(path("src.txt")).constData(), mode_t(sourceMode)) == 0);
            choose("src.txt");
            pack();
        } else {
            form->Memo1->setPlainText("typed");
        }
        WriteFile(path("out.txt"), "older and longer");
        questions->answers = {TAnswer::Yes};
        const mode_t old = ::umask(mode_t(umask));
        choose("out.txt");
        form->SaveAction()->trigger();
        ::umask(old);
        QCOMPARE(ReadFile(path("out.txt")), std::string(sourceMode >= 0 ? "a\r\n" : "typed\r\n"));
        QCOMPARE(ModeOf(path("out.txt")), mode);
    }

    // Typed text that the character set shown cannot hold is refused, and
    // the older file stays.
    void saveAsRefusesWhatTheCharacterSetLacks()
    {
        WriteFile(path("w.txt"), "\xBF\xF3\xB3w\r\n");
        choose("w.txt");
        pack();
        form->Memo1->appendPlainText(QStringLiteral("€ ok, ☃ not"));
        WriteFile(path("out.txt"), "older");
        auto& errors = *recorder;
        choose("out.txt");
        form->SaveAction()->trigger();
        QCOMPARE(errors.texts,
                 QStringList{"Znaku „☃” (U+2603) w wierszu 2 nie da się zapisać w kodowaniu Windows-1250, "
                             "w którym tekst jest pokazany."});
        QCOMPARE(ReadFile(path("out.txt")), std::string("older"));
        QCOMPARE(Listing(dir.path()), (QStringList{"out.txt", "w.ZarvoPak", "w.txt"}));
    }

    // ------------------------------------------------------------ shortcuts

    void eachKeyRunsItsCommand_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("result"); // a dialog's filter, a box's title, or "closed"
        QTest::newRow("Ctrl+P Spakuj") << int(Qt::Key_P) << int(Qt::ControlModifier) << "Pliki tekstowe|*.txt";
        QTest::newRow("Ctrl+R Rozpakuj") << int(Qt::Key_R) << int(Qt::ControlModifier)
                                         << "Pliki pakera Zarvo|*.ZarvoPak";
        QTest::newRow("Ctrl+O Rozpakuj") << int(Qt::Key_O) << int(Qt::ControlModifier)
                                         << "Pliki pakera Zarvo|*.ZarvoPak";
        QTest::newRow("Ctrl+S Zapisz jako") << int(Qt::Key_S) << int(Qt::ControlModifier) << "Plik tekstowy|*.txt";
        QTest::newRow("Ctrl+Q closes") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "closed";
        QTest::newRow("F1 About") << int(Qt::Key_F1) << int(Qt::NoModifier) << "O programie";
    }
    void eachKeyRunsItsCommand()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, result);
        QString boxTitle, boxText;
        QTimer poll;
        poll.setInterval(10);
        int polls = 0;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (++polls > 500 || box) {
                poll.stop();
                if (box) {
                    boxTitle = box->windowTitle();
                    boxText = box->text();
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        // Something shown, so that "Zapisz jako…" has a text to save.
        form->Memo1->setPlainText("shown");
        poll.start();
        QTest::keyClick(form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        poll.stop();
        if (result == "closed") {
            QVERIFY(!form->isVisible());
            QVERIFY(TextList == nullptr);
        } else if (result == "O programie") {
            QCOMPARE(boxTitle, result);
            QVERIFY(seen.empty());
            for (const QString& said : {QStringLiteral("ZarvoPaker"), QStringLiteral("LZRW1/KH"),
                                        QStringLiteral("LZH"), QStringLiteral("Licencja MIT"),
                                        QString::fromUtf8(MakerSite)})
                QVERIFY2(boxText.contains(said), qPrintable(said));
            QVERIFY(boxText.contains(QRegularExpression(QStringLiteral("\\d+\\.\\d+\\.\\d+"))));
            QVERIFY(QString::fromUtf8(MainCaption).contains(QString::fromUtf8(MakerSite)));
        } else {
            QCOMPARE(int(seen.size()), 1);
            QCOMPARE(QString::fromStdString(seen[0].filter), result);
            QVERIFY(boxTitle.isEmpty());
        }
        // The hints stay the two words; the keys show in the status tips.
        QCOMPARE(form->ToolButton1->toolTip(), QStringLiteral("Spakuj"));
        QCOMPARE(form->ToolButton3->toolTip(), QStringLiteral("Rozpakuj"));
        QVERIFY(form->PackAction()->statusTip().contains(QStringLiteral("Ctrl+P")));
    }

    // -------------------------------------------------------- drag and drop

    // A .ZarvoPak file is unpacked, any other packed, without a dialog; of
    // several files the first is taken and the status bar says so.
    void dropRunsTheRightCommand_data()
    {
        QTest::addColumn<bool>("onText"); // dropped on the text area, else on the toolbar's window
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("status");
        QTest::newRow("packed file on the text") << true << QStringList{"d.ZarvoPak"} << "Rozpakowano „d.ZarvoPak”";
        QTest::newRow("capitals") << false << QStringList{"D.ZARVOPAK"} << "Rozpakowano „D.ZARVOPAK”";
        QTest::newRow("text file on the window") << false << QStringList{"d.txt"} << "Spakowano „d.txt”";
        QTest::newRow("three files: the first") << true << QStringList{"d.txt", "d.ZarvoPak", "e.txt"}
                                                << "Spakowano „d.txt”";
    }
    void dropRunsTheRightCommand()
    {
        QFETCH(bool, onText);
        QFETCH(QStringList, dropped);
        QFETCH(QString, status);
        WriteFile(path("d.txt"), "z pliku\r\n");
        WriteFile(path("e.txt"), "inny\r\n");
        WriteFile(path(dropped[0].endsWith(".txt") ? "d.ZarvoPak" : dropped[0]), PackedBy("spakowany\r\n", TCompressMode::Fast));
        questions->answers = {TAnswer::Yes}; // a dropped text replaces d.ZarvoPak
        QList<QUrl> urls;
        for (const QString& name : dropped)
            urls.append(QUrl::fromLocalFile(path(name)));
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = onText ? form->Memo1->viewport() : static_cast<QWidget*>(form);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY2(form->StatusText().startsWith(status), qPrintable(form->StatusText()));
        QVERIFY(seen.empty());
        const bool packed = dropped[0].endsWith(".txt");
        QCOMPARE(memo(), packed ? QStringLiteral("z pliku") : QStringLiteral("spakowany"));
        if (packed)
            QCOMPARE(ReadFile(path("d.ZarvoPak")), PackedBy("z pliku\r\n", TCompressMode::Good));
        QCOMPARE(QFile::exists(path("e.ZarvoPak")), false);
        QCOMPARE(form->StatusText().endsWith(QStringLiteral(" Upuszczono 3 pliki, wzięto pierwszy: „d.txt”.")),
                 dropped.size() == 3);
        QCOMPARE(form->OpenDialog1->FileName, file(dropped[0]));
    }

    // While a command runs no file is taken, neither on entering nor on
    // dropping; dragged text is the text area's own.
    void dropDuringACommandIsIgnored()
    {
        const std::string text = LargeText(200000);
        WriteFile(path("big.ZarvoPak"), PackedBy(text, TCompressMode::Fast));
        WriteFile(path("late.txt"), "late\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("late.txt"))});
        bool entered = true;
        bool dropped = true;
        bool tried = false;
        TPumpHook pump;
        pump.hook = [&] {
            if (std::exchange(tried, true))
                return;
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form, &enter);
            entered = enter.isAccepted();
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form->Memo1->viewport(), &drop);
            dropped = drop.isAccepted();
        };
        choose("big.ZarvoPak");
        unpack();
        QVERIFY(!entered);
        QVERIFY(!dropped);
        QTest::qWait(50);
        QVERIFY(!QFile::exists(path("late.ZarvoPak")));
        QVERIFY(form->StatusText().startsWith(QStringLiteral("Rozpakowano „big.ZarvoPak”")));

        QMimeData plain;
        plain.setText("dragged words");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->Memo1->viewport(), &enter);
        QVERIFY(enter.isAccepted());
    }

    // ------------------------------------------------- asking before replacing

    // Spakuj, a drop, Zapisz jako… and Rozpakuj do pliku… ask before they
    // replace a file; Cancel, the default, leaves it byte for byte.
    void replacingAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("replace");
        for (const char* how : {"pack", "drop", "save", "unpack to file"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Zastąp").arg(how))) << how << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, Anuluj").arg(how))) << how << false;
        }
    }
    void replacingAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(bool, replace);
        // raport.txt and raport.md both pack to raport.ZarvoPak.
        WriteFile(path("raport.md"), "nowy\nbez CR");
        const QString target = how == "save" ? "out.txt" : how == "unpack to file" ? "raport.md" : "raport.ZarvoPak";
        const std::string older = how == "unpack to file" ? "stary" : PackedBy("z raport.txt\r\n", TCompressMode::Good);
        if (how == "unpack to file")
            WriteFile(path("raport.ZarvoPak"), PackedBy("nowy\nbez CR", TCompressMode::Good));
        WriteFile(path(target), older);
        form->Memo1->setPlainText("przed");
        if (replace)
            questions->answers = {TAnswer::Yes};
        if (how == "pack") {
            choose("raport.md");
            pack();
        } else if (how == "drop") {
            QVERIFY(form->DropFiles({QUrl::fromLocalFile(path("raport.md"))}));
            QTRY_VERIFY(!form->StatusText().isEmpty());
        } else if (how == "save") {
            choose("out.txt");
            form->SaveAction()->trigger();
        } else {
            choose("raport.ZarvoPak");
            choose("raport.md");
            form->UnpackToFileAction()->trigger();
        }
        QCOMPARE(recorder->texts, QStringList{});
        QCOMPARE(questions->texts.size(), 1);
        QVERIFY2(questions->texts[0].startsWith(QStringLiteral("Plik „%1” już istnieje. Zastąpić go?").arg(target)),
                 qPrintable(questions->texts[0]));
        QCOMPARE(questions->buttons[0], QStringLiteral("Zastąp||Anuluj"));
        const std::string replaced = how == "save"             ? std::string("przed\r\n")
                                     : how == "unpack to file" ? std::string("nowy\nbez CR")
                                                               : PackedBy("nowy\r\nbez CR\r\n", TCompressMode::Good);
        QCOMPARE(ReadFile(path(target)), replace ? replaced : older);
        QCOMPARE(Listing(dir.path()).size(), 2); // nothing else written
        if (!replace) {
            QCOMPARE(memo(), QStringLiteral("przed")); // declining changes nothing shown either
            QVERIFY2(form->StatusText().startsWith(QStringLiteral("Nie ")), qPrintable(form->StatusText()));
            QVERIFY(form->StatusText().contains(QStringLiteral("„%1” już istnieje").arg(target)));
        }
    }

    // ------------------------------------------------------------ text only

    // A file that is not text would come back changed from its CR LF lines:
    // refused with a message naming the byte and "zarvopak pack", leaving no
    // packed file and the text area as it was; texts with tabs, form feeds,
    // escapes and Windows-1250 letters pack.
    void onlyTextIsPacked_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why"); // empty: packed
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
        QTest::newRow("png, typed in the dialog") << false << png << "bajt 0x00 na pozycji 9";
        QTest::newRow("png, dropped") << true << png << "bajt 0x00 na pozycji 9";
        QTest::newRow("a control byte") << false << QByteArray("abc\x01" "def\n") << "bajt 0x01 na pozycji 4";
        QTest::newRow("neither UTF-8 nor Windows-1250") << true << QByteArray("za\xF3\xB3w \x81\r\n")
                                                        << "bajt 0x81 na pozycji 7";
        QTest::newRow("tab, form feed, escape, Windows-1250") << false << QByteArray("\tz\xB3y\f\x1b[0m\x08\x1a\r\n")
                                                              << QString();
    }
    void onlyTextIsPacked()
    {
        QFETCH(bool, dropped);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        WriteFile(path("obraz.png"), bytes.toStdString());
        form->Memo1->setPlainText("przed");
        if (dropped) {
            QVERIFY(form->DropFiles({QUrl::fromLocalFile(path("obraz.png"))}));
            QTRY_VERIFY(!form->StatusText().isEmpty());
        } else {
            choose("obraz.png");
            pack();
        }
        QCOMPARE(questions->texts, QStringList{});
        if (why.isEmpty()) {
            QCOMPARE(recorder->texts, QStringList{});
            QCOMPARE(ReadFile(path("obraz.ZarvoPak")), PackedBy(bytes.toStdString(), TCompressMode::Good));
            return;
        }
        QCOMPARE(recorder->texts.size(), 1);
        const QString text = recorder->texts[0];
        QVERIFY2(text.startsWith(QStringLiteral("Plik „obraz.png” nie jest plikiem tekstowym (%1).").arg(why)),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("„zarvopak pack”")));
        QCOMPARE(Listing(dir.path()), QStringList{"obraz.png"});
        QCOMPARE(memo(), QStringLiteral("przed"));
        QCOMPARE(form->StatusText(), QStringLiteral("Błąd: ") + text);
    }

    // ------------------------------------------------------------ no lost edits

    // The title names the file shown and marks typed changes; a close or a
    // command that would drop them asks: Anuluj keeps all, "Odrzuć zmiany"
    // goes on, "Zapisz…" saves first and then goes on.
    void editsAreNotLost_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        for (const char* how : {"Ctrl+Q", "pack", "unpack"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Anuluj").arg(how))) << how << int(TAnswer::Cancel);
            QTest::newRow(qPrintable(QStringLiteral("%1, Odrzuć zmiany").arg(how))) << how << int(TAnswer::No);
            QTest::newRow(qPrintable(QStringLiteral("%1, Zapisz").arg(how))) << how << int(TAnswer::Yes);
        }
    }
    void editsAreNotLost()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        WriteFile(path("u.ZarvoPak"), PackedBy("jeden\r\n", TCompressMode::Good));
        WriteFile(path("n.txt"), "inny\r\n");
        WriteFile(path("v.ZarvoPak"), PackedBy("trzeci\r\n", TCompressMode::Fast));
        choose("u.ZarvoPak");
        unpack();
        const QString caption = QString::fromUtf8(MainCaption);
        QCOMPARE(form->windowTitle(), QStringLiteral("u.ZarvoPak[*] – ") + caption);
        QVERIFY(!form->isWindowModified());
        QTest::keyClicks(form->Memo1, "X");
        QVERIFY(form->isWindowModified());

        questions->answers = {TAnswer(answer)};
        if (how != "Ctrl+Q")
            choose(how == "pack" ? "n.txt" : "v.ZarvoPak");
        if (answer == int(TAnswer::Yes))
            choose("zapis.txt");
        if (how == "Ctrl+Q")
            QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier);
        else
            how == "pack" ? pack() : unpack();

        QCOMPARE(recorder->texts, QStringList{});
        QCOMPARE(questions->texts.size(), 1);
        QVERIFY2(questions->texts[0].startsWith(QStringLiteral("Tekst „u.ZarvoPak” został zmieniony. Zapisać zmiany?")),
                 qPrintable(questions->texts[0]));
        QCOMPARE(questions->buttons[0], QStringLiteral("Zapisz…|Odrzuć zmiany|Anuluj"));
        QCOMPARE(ReadFile(path("zapis.txt")), answer == int(TAnswer::Yes) ? std::string("Xjeden\r\n") : "<missing>");
        if (answer == int(TAnswer::Cancel)) {
            QVERIFY(form->isVisible());
            QCOMPARE(memo(), QStringLiteral("Xjeden"));
            QVERIFY(form->isWindowModified());
            QVERIFY(!QFile::exists(path("n.ZarvoPak")));
            return;
        }
        if (how == "Ctrl+Q") {
            QVERIFY(!form->isVisible());
            QVERIFY(TextList == nullptr);
            return;
        }
        QCOMPARE(memo(), how == "pack" ? QStringLiteral("inny") : QStringLiteral("trzeci"));
        QCOMPARE(form->windowTitle(), QStringLiteral("%1[*] – ").arg(how == "pack" ? "n.txt" : "v.ZarvoPak") + caption);
        QVERIFY(!form->isWindowModified());
    }

    // After a failed command the window still names the file it shows, and
    // the status bar the one that failed; a save makes the saved file the
    // one shown.
    void titleAndStatusNameTheirFiles()
    {
        WriteFile(path("u.ZarvoPak"), PackedBy("jeden\r\n", TCompressMode::Good));
        WriteFile(path("zly.ZarvoPak"), "to nie jest spakowane");
        choose("u.ZarvoPak");
        unpack();
        choose("zly.ZarvoPak");
        unpack();
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("u.ZarvoPak[*] – ")));
        QCOMPARE(memo(), QStringLiteral("jeden"));
        QVERIFY2(form->StatusText().startsWith(QStringLiteral("Błąd: „zly.ZarvoPak”: Lzrw1 decompression")),
                 qPrintable(form->StatusText()));
        QTest::keyClicks(form->Memo1, "X");
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("u.ZarvoPak[*] – ")));
        choose("kopia.txt");
        form->SaveAction()->trigger();
        QCOMPARE(ReadFile(path("kopia.txt")), std::string("Xjeden\r\n"));
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("kopia.txt[*] – ")));
        QVERIFY(!form->isWindowModified());
        QCOMPARE(form->ShownFile(), file("kopia.txt"));
        // Typed into an empty window, the text has no name yet.
        delete form;
        form = new TForm1;
        QTest::keyClicks(form->Memo1, "Y");
        QCOMPARE(form->windowTitle(), QStringLiteral("Bez nazwy[*] – ") + QString::fromUtf8(MainCaption));
        QVERIFY(form->isWindowModified());
    }

    // Nothing shown, nothing to save; a text shown, typed, or read from an
    // empty file may be saved.
    void saveAsNeedsSomethingShown()
    {
        QVERIFY(!form->SaveAction()->isEnabled());
        QTest::keyClicks(form->Memo1, "a");
        QVERIFY(form->SaveAction()->isEnabled());
        QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        QVERIFY(!form->SaveAction()->isEnabled());
        form->Memo1->document()->setModified(false);
        WriteFile(path("e.ZarvoPak"), PackedBy("", TCompressMode::Fast));
        choose("e.ZarvoPak");
        unpack();
        QVERIFY(form->SaveAction()->isEnabled());
    }

    // ------------------------------------------------------------ long lines

    // A line longer than the view lays out quickly is shown in pieces cut
    // between characters, with a note, read-only; packing and saving keep
    // the line whole.
    void longLinesAreShownInPieces_data() { bothCommands(); }
    void longLinesAreShownInPieces()
    {
        QFETCH(bool, packing);
        std::string line = "x";
        for (int i = 0; i < 20000; ++i)
            line += "\xC4\x85"; // ą: a cut at 16384 bytes would split one
        const std::string text = line + "\r\nkrótki\r\n";
        const QString name = packing ? "dlugi.txt" : "dlugi.ZarvoPak";
        WriteFile(path(name), packing ? text : PackedBy(text, TCompressMode::Good));
        choose(name);
        packing ? pack() : unpack();
        QCOMPARE(recorder->texts, QStringList{});
        const QStringList shown = memo().split('\n');
        QCOMPARE(shown.size(), 4); // 40001 bytes in pieces of at most 16384, then the short line
        QCOMPARE(shown[0].size(), 1 + 8191);
        QCOMPARE(shown.mid(0, 3).join(QString()), QString::fromUtf8(line));
        QCOMPARE(shown[3], QStringLiteral("krótki"));
        for (const QString& piece : shown)
            QVERIFY(piece.toUtf8().size() <= MaxShownLineLength);
        QVERIFY(form->Memo1->isReadOnly());
        QVERIFY2(form->NoteText().startsWith(QStringLiteral("Tylko do odczytu")), qPrintable(form->NoteText()));
        if (packing)
            QCOMPARE(ReadFile(path("dlugi.ZarvoPak")), PackedBy(text, TCompressMode::Good));
        choose("zapis.txt");
        form->SaveAction()->trigger();
        QCOMPARE(ReadFile(path("zapis.txt")), text);
        // The next text with short lines is editable again.
        WriteFile(path("k.txt"), "k\r\n");
        choose("k.txt");
        pack();
        QVERIFY(!form->Memo1->isReadOnly());
        QCOMPARE(form->NoteText(), QString());
    }

    // A text shown starts at its first line, at the top of the text area,
    // and scrolls through all its lines.
    void theTextShowsFromTheTop_data() { bothCommands(); }
    void theTextShowsFromTheTop()
    {
        QFETCH(bool, packing);
        const std::string text = LargeText(3 << 20);
        WriteFile(path(packing ? "t.txt" : "t.ZarvoPak"), packing ? text : PackedBy(text, TCompressMode::Fast));
        choose(packing ? "t.txt" : "t.ZarvoPak");
        packing ? pack() : unpack();
        QCOMPARE(recorder->texts, QStringList{});
        QTest::qWait(20);
        QVERIFY2(form->Memo1->cursorRect().top() < form->Memo1->fontMetrics().height(),
                 qPrintable(QString::number(form->Memo1->cursorRect().top())));
        QCOMPARE(form->Memo1->verticalScrollBar()->value(), 0);
        QCOMPARE(form->Memo1->verticalScrollBar()->maximum() + form->Memo1->verticalScrollBar()->pageStep(),
                 form->Memo1->document()->blockCount());
    }

    // -------------------------------------------------- Rozpakuj do pliku…

    // The exact bytes unpacked, LF and zero bytes included, under the name
    // the tool would give; the text area stays. A damaged file or a cancel
    // leaves no file.
    void unpackToFileWritesTheBytes_data()
    {
        QTest::addColumn<QString>("packed");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("cancelSave");
        QTest::newRow("good") << "x.ZarvoPak" << false << false;
        QTest::newRow("fast, big") << "big.ZarvoPak" << false << false;
        QTest::newRow("damaged") << "x.ZarvoPak" << true << false;
        QTest::newRow("second dialog cancelled") << "x.ZarvoPak" << false << true;
    }
    void unpackToFileWritesTheBytes()
    {
        QFETCH(QString, packed);
        QFETCH(bool, damaged);
        QFETCH(bool, cancelSave);
        const std::string bytes = packed == "big.ZarvoPak" ? LargeText(300000) : std::string("a\nb\0c", 5);
        std::string stream = PackedBy(bytes, packed == "big.ZarvoPak" ? TCompressMode::Fast : TCompressMode::Good);
        if (damaged)
            stream.resize(stream.size() - 1);
        WriteFile(path(packed), stream);
        form->Memo1->setPlainText("przed");
        choose(packed);
        if (cancelSave)
            cancel();
        else
            choose("wynik.bin");
        form->UnpackToFileAction()->trigger();
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(seen[1].fileName, UnpackedFileName(file(packed)));
        QCOMPARE(seen[1].initialDir, dir.path().toStdString() + "/");
        QCOMPARE(memo(), QStringLiteral("przed"));
        QCOMPARE(recorder->texts.size(), damaged ? 1 : 0);
        if (damaged || cancelSave) {
            QCOMPARE(Listing(dir.path()), QStringList{packed});
            return;
        }
        QCOMPARE(ReadFile(path("wynik.bin")), bytes);
        QVERIFY2(form->StatusText().startsWith(QStringLiteral("Rozpakowano „%1” do „wynik.bin”").arg(packed)),
                 qPrintable(form->StatusText()));
        // The save dialog keeps its own settings for Zapisz jako….
        QCOMPARE(form->SaveDialog1->Filter, std::string("Plik tekstowy|*.txt"));
    }

    // ------------------------------------------------------ progress, cancel

    // Work longer than a moment shows the bar and the cancel button; Esc, the
    // button and a close each stop it, leaving no file and nothing half
    // shown; a close then closes the window.
    void longWorkCanBeCancelled_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("by");
        for (const char* command : {"pack", "unpack", "unpack to file"})
            for (const char* by : {"Esc", "button", "close"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(command, by))) << command << by;
    }
    void longWorkCanBeCancelled()
    {
        QFETCH(QString, command);
        QFETCH(QString, by);
        const std::string text = LargeText(3 << 20);
        WriteFile(path("big.txt"), text);
        WriteFile(path("big.ZarvoPak"), PackedBy(text, TCompressMode::Fast));
        const QStringList before = Listing(dir.path());
        const std::string packedBefore = ReadFile(path("big.ZarvoPak"));
        form->Memo1->setPlainText("przed");
        bool barSeen = false;
        bool stopped = false;
        int pumps = 0;
        TPumpHook pump;
        pump.hook = [&] {
            if (stopped)
                return;
            if (++pumps == 1) {
                QTest::qSleep(TForm1::ProgressDelayMs + 50); // the work now runs long
                return;
            }
            if (form->ProgressBar()->isHidden())
                return;
            barSeen = form->CancelButton()->isVisible();
            stopped = true;
            if (by == "Esc")
                QTest::keyClick(form, Qt::Key_Escape);
            else if (by == "button")
                form->CancelButton()->click();
            else
                form->close();
        };
        questions->answers = {TAnswer::Yes}; // packing replaces big.ZarvoPak
        choose(command == "unpack" ? "big.ZarvoPak" : command == "pack" ? "big.txt" : "big.ZarvoPak");
        if (command == "unpack to file")
            choose("wynik.txt");
        if (command == "pack")
            pack();
        else if (command == "unpack")
            unpack();
        else
            form->UnpackToFileAction()->trigger();
        pump.hook = nullptr;
        QVERIFY(stopped);
        QVERIFY(barSeen);
        QCOMPARE(recorder->texts, QStringList{});
        QCOMPARE(Listing(dir.path()), before);
        QCOMPARE(ReadFile(path("big.ZarvoPak")), packedBefore);
        QVERIFY(form->ProgressBar()->isHidden());
        if (by == "close") {
            QVERIFY(!form->isVisible());
            return;
        }
        QVERIFY(form->isVisible());
        QVERIFY2(form->StatusText().startsWith(QStringLiteral("Przerwano: „big.")), qPrintable(form->StatusText()));
        if (command != "pack")
            QCOMPARE(memo(), QStringLiteral("przed"));
        // The window goes on: the next command runs to its end.
        WriteFile(path("small.ZarvoPak"), PackedBy("mały\r\n", TCompressMode::Fast));
        choose("small.ZarvoPak");
        unpack();
        QCOMPARE(memo(), QStringLiteral("mały"));
    }

    // ----------------------------------------------- remembered between runs

    // The dialogs start where the last file was chosen, in the next run too,
    // and the recent files, latest first, open again from the Plik menu.
    void folderAndRecentFilesAreRemembered()
    {
        QDir(dir.path()).mkdir("sub");
        WriteFile(path("sub/a.txt"), "a\r\n");
        WriteFile(path("b.ZarvoPak"), PackedBy("b\r\n", TCompressMode::Fast));
        QVERIFY(!form->RecentMenu()->isEnabled());
        choose("b.ZarvoPak");
        unpack();
        choose("sub/a.txt");
        pack();
        delete form; // the next run
        form = new TForm1;
        form->OpenDialog1->SetChooser([this](const TFileDialog& d) -> std::optional<std::string> {
            seen.push_back({d.InitialDir, d.Filter, d.DefaultExt, d.FileName});
            return std::nullopt;
        });
        form->UnpackAction()->trigger();
        QCOMPARE(seen.back().initialDir, path("sub").toStdString() + "/");
        const QList<QAction*> recent = form->RecentMenu()->actions();
        QCOMPARE(recent.size(), 2);
        QCOMPARE(recent[0]->text(), QStringLiteral("&1 a.txt"));
        QCOMPARE(recent[1]->text(), QStringLiteral("&2 b.ZarvoPak"));
        QCOMPARE(recent[1]->statusTip(), path("b.ZarvoPak"));
        recent[1]->trigger();
        QCOMPARE(memo(), QStringLiteral("b"));
        QCOMPARE(form->RecentMenu()->actions().value(0)->text(), QStringLiteral("&1 b.ZarvoPak"));
    }

    // ------------------------------------------------------------- details

    // The program takes a file named on its command line as a drop: a text
    // is packed (a file manager may open any file with it), a packed file
    // shown.
    void theCommandLineFileIsTakenAsADrop()
    {
        WriteFile(path("z wiersza.txt"), "z wiersza poleceń\r\n");
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", settingsDir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(dir.path());
        app.start(QString::fromUtf8(ZP_APP), {"z wiersza.txt"}); // relative to its folder
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(path("z wiersza.ZarvoPak")).size() > 0,
                                  qPrintable(QString::fromLocal8Bit(app.readAllStandardError())), 20000);
        app.kill();
        app.waitForFinished();
        QTRY_COMPARE(ReadFile(path("z wiersza.ZarvoPak")), PackedBy("z wiersza poleceń\r\n", TCompressMode::Good));
    }

    // Every menu entry has a mnemonic, none twice in one menu.
    void menuEntriesHaveMnemonics()
    {
        for (QMenu* menu : form->menuBar()->findChildren<QMenu*>()) {
            if (menu == form->RecentMenu())
                continue;
            QString keys;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                const qsizetype at = action->text().indexOf('&');
                QVERIFY2(at >= 0 && at + 1 < action->text().size(), qPrintable(action->text()));
                const QChar key = action->text()[at + 1].toLower();
                QVERIFY2(!keys.contains(key), qPrintable(action->text()));
                keys += key;
            }
            QVERIFY(!keys.isEmpty());
        }
    }

    // A long status is cut in the middle, so its end shows too, and read
    // whole in its tooltip; it never widens the window.
    void longStatusIsElided()
    {
        WriteFile(path("d.txt"), "z pliku\r\n");
        const int width = form->width();
        QList<QUrl> urls;
        for (const char* name : {"d.txt", "b.txt", "c.txt"})
            urls.append(QUrl::fromLocalFile(path(name)));
        QVERIFY(form->DropFiles(urls));
        QTRY_VERIFY(form->StatusText().endsWith(QStringLiteral("wzięto pierwszy: „d.txt”.")));
        auto* label = form->findChild<TElidedLabel*>(QStringLiteral("StatusLabel"));
        QVERIFY(label != nullptr);
        QVERIFY(label->Elided());
        QCOMPARE(label->toolTip(), form->StatusText());
        QCOMPARE(form->width(), width);
        const QImage shot = label->grab().toImage();
        QVERIFY(!shot.isNull());
    }

    void closeWhenIdleReleasesTheList()
    {
        QVERIFY(TextList != nullptr);
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(TextList == nullptr);
        QVERIFY(!form->PackAction()->isEnabled() || !form->RunCommand(&TForm1::ToolButton1Click));
    }
};

QTEST_MAIN(FormTest)
#include "form_test.moc"

// The small rules behind the window: how bytes become visible text and back,
// the "." of the error box, the packed file's name, the dialog's filter, the
// window's place on a screen and Qt's Polish texts.
#include "app/AppSetup.h"
#include "app/Dialogs.h"
#include "app/Display.h"
#include "app/ErrorDisplay.h"
#include "app/TextLimit.h"
#include "app/Unit1.h"
#include "platform/Exception.h"

#include <QTest>

using namespace zarvo;

// Each private slot is a Qt Test function; a slot ending in _data fills the table that its
// namesake then runs once per row, reading the columns by name with QFETCH.
class HelpersTest : public QObject {
    Q_OBJECT

private slots:
    // The rows that must pass are ASCII, Polish letters and a four-byte sequence. The rows that
    // must fail are the kinds their names give: a Windows-1250 text, a sequence cut off at the
    // end, an overlong form, a surrogate and a code point past U+10FFFF.
    void utf8Validity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ascii") << QByteArray("plain text") << true;
        QTest::newRow("polish") << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87") << true;
        QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x93\xA6") << true;
        QTest::newRow("cp1250 polish") << QByteArray("Za\xBF\xF3\xB3\xE6") << false;
        QTest::newRow("cut short") << QByteArray("ab\xC5") << false;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        // The explicit size 3 is needed, because the const char* constructor stops at the zero
        // byte and would keep only "a". The row shows that a zero byte counts as valid UTF-8.
        QTest::newRow("zero byte is ascii") << QByteArray("a\0b", 3) << true;
    }
    void utf8Validity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        // The view is built from data and size, not from the C string, so that an embedded zero
        // byte still reaches IsUtf8. The cast is there because QByteArray::size is signed.
        QCOMPARE(IsUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), utf8);
    }

    void displayTextNeverDropsACharacter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utf8") << QByteArray("\xC5\xBC\xC3\xB3\xC5\x82w") << QStringLiteral("żółw");
        QTest::newRow("cp1250") << QByteArray("\xBF\xF3\xB3w \x9C\x9F \xA5\xCA\xA3\xD1\x8C\x8F\xAF")
                                << QStringLiteral("żółw śź ĄĘŁŃŚŹŻ");
        // A byte that Windows-1250 leaves undefined still shows as one character, U+FFFD, so the
        // text keeps its length.
        QTest::newRow("cp1250 undefined byte") << QByteArray("a\x81z") << QStringLiteral("a\uFFFDz");
        // A zero byte turns into the visible symbol U+2400 instead of ending or vanishing from the
        // text.
        QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QStringLiteral("a\u2400b");
    }
    void displayTextNeverDropsACharacter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString text = DisplayText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        QCOMPARE(text, shown);
    }

    // A text has one character set. Decided line by line, a short Windows-1250
    // line that happens to be valid UTF-8 ("GĘŚ" is CA 8C after the G) would
    // show as something else.
    void displayLinesDecideOnceForTheWholeText()
    {
        TStringList cp1250;
        cp1250.Add("G\xCA\x8C");
        cp1250.Add("\xBF\xF3\xB3w");
        QCOMPARE(DisplayLines(cp1250), (QStringList{QStringLiteral("GĘŚ"), QStringLiteral("żółw")}));

        // The empty second line must come back as its own empty entry, so the shown list keeps the
        // same count as the string list.
        TStringList utf8;
        utf8.Add("\xC5\x82\xC3\xB3");
        utf8.Add("");
        QCOMPARE(DisplayLines(utf8), (QStringList{QStringLiteral("łó"), QString()}));
    }

    // The text area gets one text built in place; it must equal the lines
    // decoded one by one and joined, in either character set.
    void shownTextEqualsTheLinesJoined_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("encoding");
        // CR LF endings and an empty middle line exercise the splitting; the mark must not change
        // the verdict that the text is UTF-8.
        QTest::newRow("utf-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBFp\xC5\x82ot\r\n\r\nend")
                                                     << int(TTextEncoding::Utf8);
        // The trailing 0x81 is the undefined byte from the table above, so the U+FFFD path is
        // covered here too.
        QTest::newRow("windows-1250") << QByteArray("G\xCA\x8C\r\n\xBF\xF3\xB3w\x81") << int(TTextEncoding::Windows1250);
        // The explicit size keeps the zero bytes that the C-string constructor would cut off.
        QTest::newRow("zero bytes") << QByteArray("a\0b\r\n\0", 7) << int(TTextEncoding::Utf8);
        // An empty text gives an empty list, which must still be judged UTF-8 and be shown as an
        // empty string.
        QTest::newRow("empty") << QByteArray() << int(TTextEncoding::Utf8);
    }
    void shownTextEqualsTheLinesJoined()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, encoding);
        TStringList list;
        // toStdString copies by size, so zero bytes survive into SetText.
        list.SetText(text.toStdString());
        // The encoding is decided once for the whole list, and that same value goes to ShownText
        // and ForEachShownPiece, so all three ways of decoding agree.
        QCOMPARE(int(ListEncoding(list)), encoding);
        const QString joined = DisplayLines(list).join(QChar(u'\n'));
        QCOMPARE(ShownText(list, ListEncoding(list)), joined);
        // In pieces of a few units (each at least a line) the text is the same.
        QStringList pieces;
        // A piece is at least one whole line, so a size of 3 can be exceeded. A list of two or
        // more lines must therefore split into two or more pieces, which is checked below.
        ForEachShownPiece(list, ListEncoding(list), 3, [&pieces](const QString& piece) { pieces.append(piece); });
        QCOMPARE(pieces.join(QString()), joined);
        // With an empty list the minimum is 0, so no pieces are required; a one-line list needs
        // one.
        QVERIFY(pieces.size() >= std::min<qsizetype>(2, list.Count()));
    }

    // What is shown goes back to the same bytes, zero bytes included; a
    // character that Windows-1250 lacks is refused with its line, not lost.
    void encodeShownGivesTheBytesBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::newRow("utf-8") << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xF0\x9F\x93\xA6") << int(TTextEncoding::Utf8);
        QTest::newRow("windows-1250") << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 \x80\xA0\xFF")
                                      << int(TTextEncoding::Windows1250);
        QTest::newRow("zero byte, utf-8") << QByteArray("a\0b", 3) << int(TTextEncoding::Utf8);
        // The mark must survive the trip through DecodeUtf8 and EncodeShown, so the bytes written
        // back start with it again.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFtekst") << int(TTextEncoding::Utf8);
        // The size 2 keeps the zero byte that follows the letter.
        QTest::newRow("zero byte, windows-1250") << QByteArray("\xB9\0", 2) << int(TTextEncoding::Windows1250);
    }
    void encodeShownGivesTheBytesBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // The row chooses the decoder instead of having it guessed, so each character set gets its
        // own round trip.
        const QString shown = encoding == int(TTextEncoding::Utf8) ? DecodeUtf8(view) : DecodeWindows1250(view);
        QCOMPARE(QByteArray::fromStdString(EncodeShown(shown, TTextEncoding(encoding))), bytes);
    }
    void encodeShownRefusesWhatWindows1250Lacks()
    {
        try {
            EncodeShown(QStringLiteral("ąę\nok \U0001F4E6"), TTextEncoding::Windows1250);
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(QString::fromStdString(e.Message()),
                     QStringLiteral("Znaku „\U0001F4E6” (U+1F4E6) w wierszu 2 nie da się zapisać w kodowaniu "
                                    "Windows-1250, w którym tekst jest pokazany"));
        }
    }

    void fitToArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("placed");
        // The form's designed place is 578x322 at (268, 186); each row gives an available area and
        // where the form must land in it.
        const QRect form(268, 186, 578, 322);
        QTest::newRow("fits: the form's place") << QRect(0, 0, 1280, 900) << form;
        // Right edge 268+578=846 is past 640, so x becomes 640-578=62. Bottom 186+322=508 is past
        // 450, so y becomes 450-322=128.
        QTest::newRow("1280x900 at scale 2") << QRect(0, 0, 640, 450) << QRect(62, 128, 578, 322);
        // A form larger than the area is shrunk to the area and takes its corner.
        QTest::newRow("smaller than the form") << QRect(0, 0, 400, 300) << QRect(0, 0, 400, 300);
        // 846 is past 800, so x becomes 800-578=222. The bottom, 508, stays within 40+560=600, so
        // y keeps 186.
        QTest::newRow("area below a top panel") << QRect(0, 40, 800, 560) << QRect(222, 186, 578, 322);
        // x 268 lies left of the area, which starts at 1280, so x moves to 1280. The bottom, 508,
        // fits within 768, so y stays.
        QTest::newRow("second screen") << QRect(1280, 0, 1024, 768) << QRect(1280, 186, 578, 322);
    }
    void fitToArea()
    {
        QFETCH(QRect, area);
        QFETCH(QRect, placed);
        QCOMPARE(TForm1::FitToArea(QRect(268, 186, 578, 322), area), placed);
    }

    // Qt's own texts (dialog labels, standard buttons) read in Polish.
    void qtTextsArePolish()
    {
        // The translations must be installed before translate is called. The last check shows that
        // the install also makes Polish the default locale.
        QVERIFY(InstallPolishTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
        // Only inequality is checked, so any Polish wording passes.
        QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != QStringLiteral("File &name:"));
        QCOMPARE(QLocale().language(), QLocale::Polish);
    }

    // Lines counted as the string list splits them, without splitting.
    void countLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n");
        // A lone CR and a lone LF each end a line, and the final "c" still counts although no
        // ending follows it.
        QTest::newRow("lone CR and LF, last without ending") << QByteArray("a\rb\n\nc");
        QTest::newRow("CR at the end") << QByteArray("a\r\n\r");
        QTest::newRow("only endings") << QByteArray("\n\r\n\r\r\n");
    }
    void countLines()
    {
        QFETCH(QByteArray, text);
        const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
        // SplitLines is the reference: CountLines must give the same number on every row without
        // building the vector.
        QCOMPARE(CountLines(view), std::int64_t(TStringList::SplitLines(view).size()));
    }

    void errorBoxAddsAFullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The rows pin the rule by code order. A last character after '.' gets a full stop:
        // letters, 'ł', digits and '/'. '.', '!', '-' and a space, all at or before it, get none,
        // and an empty message stays empty.
        QTest::newRow("exclamation") << QStringLiteral("Lzrw1 : Error reading from input stream !")
                                     << QStringLiteral("Lzrw1 : Error reading from input stream !");
        QTest::newRow("letter") << QStringLiteral("No such file or directory")
                                << QStringLiteral("No such file or directory.");
        QTest::newRow("full stop") << QStringLiteral("done.") << QStringLiteral("done.");
        QTest::newRow("digit") << QStringLiteral("at 37") << QStringLiteral("at 37.");
        QTest::newRow("slash sorts after") << QStringLiteral("in /tmp/") << QStringLiteral("in /tmp/.");
        QTest::newRow("hyphen sorts before") << QStringLiteral("a -") << QStringLiteral("a -");
        QTest::newRow("space before file name") << QStringLiteral("input file : ")
                                                << QStringLiteral("input file : ");
        QTest::newRow("polish letter") << QStringLiteral("błąd") << QStringLiteral("błąd.");
        QTest::newRow("empty") << QString() << QString();
    }
    void errorBoxAddsAFullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    void packedName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("packed");
        // Only the part after the last dot of the file name itself is replaced. A dot in a folder
        // or the leading dot of a hidden file is no extension, and a trailing dot is an empty
        // extension that gets replaced.
        QTest::newRow("txt") << "/d/notes.txt" << "/d/notes.ZarvoPak";
        QTest::newRow("no extension") << "/d/notes" << "/d/notes.ZarvoPak";
        QTest::newRow("last dot counts") << "/d/a.b.txt" << "/d/a.b.ZarvoPak";
        QTest::newRow("dot in folder only") << "/d.v2/notes" << "/d.v2/notes.ZarvoPak";
        QTest::newRow("hidden file") << "/d/.notes" << "/d/.notes.ZarvoPak";
        QTest::newRow("relative") << "notes.txt" << "notes.ZarvoPak";
        QTest::newRow("trailing dot") << "/d/notes." << "/d/notes.ZarvoPak";
    }
    void packedName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, packed);
        QCOMPARE(QString::fromStdString(ChangeFileExt(chosen.toStdString(), ".ZarvoPak")), packed);
    }

    void filterShownTheQtWay()
    {
        // Label and patterns alternate between '|' signs and become "label (patterns)". A ';'
        // inside the patterns becomes a space, and pairs are joined with ";;" as QFileDialog
        // expects.
        QCOMPARE(TFileDialog::QtFilter("Pliki tekstowe|*.txt"), QStringLiteral("Pliki tekstowe (*.txt)"));
        QCOMPARE(TFileDialog::QtFilter("Pliki pakera Zarvo|*.ZarvoPak"),
                 QStringLiteral("Pliki pakera Zarvo (*.ZarvoPak)"));
        QCOMPARE(TFileDialog::QtFilter("Tekst|*.txt;*.asc|Wszystkie|*"),
                 QStringLiteral("Tekst (*.txt *.asc);;Wszystkie (*)"));
    }

    // 1 takes the singular. Numbers ending in 2–4, apart from 12–14, take the second form: 3, 4
    // and 22 take it, while 12 and 112 do not. All other numbers take the third form.
    void polishLineCounts()
    {
        QCOMPARE(LinesText(0), QStringLiteral("0 wierszy"));
        QCOMPARE(LinesText(1), QStringLiteral("1 wiersz"));
        QCOMPARE(LinesText(3), QStringLiteral("3 wiersze"));
        QCOMPARE(LinesText(5), QStringLiteral("5 wierszy"));
        QCOMPARE(LinesText(12), QStringLiteral("12 wierszy"));
        QCOMPARE(LinesText(22), QStringLiteral("22 wiersze"));
        QCOMPARE(LinesText(112), QStringLiteral("112 wierszy"));
        QCOMPARE(PluralText(4, "plik", "pliki", "plików"), QStringLiteral("4 pliki"));
        QCOMPARE(LinesText(2000002), QStringLiteral("2\u00A0000\u00A0002 wiersze"));
        QCOMPARE(BytesText(1234), QStringLiteral("1234 B"));
        // Digits are grouped in threes with no-break spaces, but 1234 stays ungrouped while 12345
        // is grouped, so grouping starts at five digits.
        QCOMPARE(BytesText(12345), QStringLiteral("12\u00A0345 B"));
        QCOMPARE(BytesText(2147483647), QStringLiteral("2\u00A0147\u00A0483\u00A0647 B"));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which is the instance qtTextsArePolish installs
// the translations on.
QTEST_GUILESS_MAIN(HelpersTest)
#include "helpers_test.moc"

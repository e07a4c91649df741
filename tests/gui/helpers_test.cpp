// The small rules behind the window: how bytes become visible text, the "."
// of the error box, the packed file's name and the dialog's filter.
#include "app/Dialogs.h"
#include "app/Display.h"
#include "app/ErrorDisplay.h"

#include <QTest>

using namespace zarvo;

class HelpersTest : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("zero byte is ascii") << QByteArray("a\0b", 3) << true;
    }
    void utf8Validity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QCOMPARE(IsUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), utf8);
    }

    void displayTextNeverDropsACharacter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utf8") << QByteArray("\xC5\xBC\xC3\xB3\xC5\x82w") << QStringLiteral("żółw");
        QTest::newRow("cp1250") << QByteArray("\xBF\xF3\xB3w \x9C\x9F \xA5\xCA\xA3\xD1\x8C\x8F\xAF")
                                << QStringLiteral("żółw śź ĄĘŁŃŚŹŻ");
        QTest::newRow("cp1250 undefined byte") << QByteArray("a\x81z") << QStringLiteral("a\uFFFDz");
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

        TStringList utf8;
        utf8.Add("\xC5\x82\xC3\xB3");
        utf8.Add("");
        QCOMPARE(DisplayLines(utf8), (QStringList{QStringLiteral("łó"), QString()}));
    }

    void errorBoxAddsAFullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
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
        QCOMPARE(TFileDialog::QtFilter("Pliki tekstowe|*.txt"), QStringLiteral("Pliki tekstowe (*.txt)"));
        QCOMPARE(TFileDialog::QtFilter("Pliki pakera Zarvo|*.ZarvoPak"),
                 QStringLiteral("Pliki pakera Zarvo (*.ZarvoPak)"));
        QCOMPARE(TFileDialog::QtFilter("Tekst|*.txt;*.asc|Wszystkie|*"),
                 QStringLiteral("Tekst (*.txt *.asc);;Wszystkie (*)"));
    }

    void polishLineCounts()
    {
        QCOMPARE(LinesText(0), QStringLiteral("0 wierszy"));
        QCOMPARE(LinesText(1), QStringLiteral("1 wiersz"));
        QCOMPARE(LinesText(3), QStringLiteral("3 wiersze"));
        QCOMPARE(LinesText(5), QStringLiteral("5 wierszy"));
        QCOMPARE(LinesText(12), QStringLiteral("12 wierszy"));
        QCOMPARE(LinesText(22), QStringLiteral("22 wiersze"));
        QCOMPARE(LinesText(112), QStringLiteral("112 wierszy"));
    }
};

QTEST_GUILESS_MAIN(HelpersTest)
#include "helpers_test.moc"

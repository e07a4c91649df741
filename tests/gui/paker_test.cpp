// TPaker: the packed file is exactly the component's packed stream, unpacking
// reads any codec's stream, and failures leave the list and older files alone.
#include "GuiSupport.h"

#include "app/Unit1.h"
#include "platform/Exception.h"

#include <QTest>

using namespace zarvo;
using namespace zarvo::gui;

class PakerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void cleanup()
    {
        for (const QString& name : Listing(dir.path()))
            QDir(dir.path()).remove(name);
    }

    // The packed file holds the component's packed stream in Good mode and
    // nothing before or after it; it replaces an older file of that name
    // wholly and leaves no scratch file behind.
    void packWritesTheGoodModeStream()
    {
        const std::string text = "Ala ma kota\r\nkot ma Ale\r\n";
        const QString packed = path("a.ZarvoPak");
        WriteFile(packed, std::string(5000, 'o'));
        {
            TPaker paker(nullptr, packed.toStdString());
            paker.FSrcStream->Write(text.data(), static_cast<std::int32_t>(text.size()));
            paker.Pack(); // from the stream's first byte, whatever its position
            QCOMPARE(paker.CompressMode(), TCompressMode::Good);
        }
        QCOMPARE(ReadFile(packed), PackedBy(text, TCompressMode::Good));
        QCOMPARE(Listing(dir.path()), QStringList{"a.ZarvoPak"});
    }

    void unpackReadsEitherCodec_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("Good") << int(TCompressMode::Good);
        QTest::newRow("Fast") << int(TCompressMode::Fast);
    }
    void unpackReadsEitherCodec()
    {
        QFETCH(int, mode);
        const std::string text = LargeText(70000) + "last line without ending";
        const QString packed = path("b.ZarvoPak");
        WriteFile(packed, PackedBy(text, TCompressMode(mode)));
        TPaker paker(nullptr, packed.toStdString());
        TStringList list;
        list.Add("replaced");
        paker.Unpack(list);
        TStringList expected;
        expected.SetText(text);
        QCOMPARE(list.Count(), expected.Count());
        QVERIFY(list.Lines() == expected.Lines());
        QCOMPARE(list[list.Count() - 1], std::string("last line without ending"));
    }

    void unpackFailuresLeaveTheList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no valid header") << QByteArray("PK\x03\x04 not ours")
                                         << "Lzrw1 decompression : input stream contains no valid header !";
        QTest::newRow("three bytes") << QByteArray("!HZ") << "Lzrw1 : Error reading from input stream !";
        QTest::newRow("empty") << QByteArray() << "Lzrw1 : Error reading from input stream !";
    }
    void unpackFailuresLeaveTheList()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString packed = path("c.ZarvoPak");
        WriteFile(packed, content.toStdString());
        TPaker paker(nullptr, packed.toStdString());
        TStringList list;
        list.Add("kept");
        try {
            paker.Unpack(list);
            QFAIL("Unpack did not raise");
        } catch (const Exception& e) {
            QCOMPARE(QString::fromStdString(e.Message()), message);
        }
        QVERIFY(list.Lines() == std::vector<std::string>{"kept"});
    }

    void unpackOfAMissingFileRaises()
    {
        TPaker paker(nullptr, path("missing.ZarvoPak").toStdString());
        TStringList list;
        QVERIFY_THROWS_EXCEPTION(Exception, paker.Unpack(list));
        QCOMPARE(list.Count(), 0);
    }

    // A packed file that cannot be written raises and leaves what stands under
    // that name as it was, with no scratch file beside it.
    void packThatCannotSaveRaises()
    {
        const QString packed = path("d.ZarvoPak");
        QVERIFY(QDir(dir.path()).mkdir("d.ZarvoPak"));
        TPaker paker(nullptr, packed.toStdString());
        paker.FSrcStream->Write("x\r\n", 3);
        QVERIFY_THROWS_EXCEPTION(Exception, paker.Pack());
        QVERIFY(QFileInfo(packed).isDir());
        QCOMPARE(Listing(dir.path()), QStringList{"d.ZarvoPak"});
        QDir(dir.path()).rmdir("d.ZarvoPak");
    }
};

QTEST_GUILESS_MAIN(PakerTest)
#include "paker_test.moc"

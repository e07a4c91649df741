// Helpers shared by the window tests: files in a scratch folder, the packed
// bytes the component itself makes in stream mode, and an error display that
// records what the box would show.
#pragma once

#include "app/ErrorDisplay.h"
#include "app/Questions.h"
#include "component/LZRW1.h"
#include "platform/Application.h"
#include "platform/Streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <string>

namespace zarvo::gui {

inline std::string ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

inline void WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline QStringList Listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The packed stream that the component writes for `text` in stream mode,
// by default with the checksum trailer, as the window writes it.
inline std::string PackedBy(const std::string& text, TCompressMode mode, bool checksum = true)
{
    TMemoryStream in;
    TMemoryStream out;
    in.Write(text.data(), static_cast<std::int32_t>(text.size()));
    in.SetPosition(0);
    Tlzrw1 packer(nullptr);
    packer.SetStreams(&in, &out);
    packer.SetCompressMode(mode);
    packer.SetWriteChecksum(checksum);
    packer.Compress();
    return std::string(out.Data().begin(), out.Data().end());
}

// Text-like bytes with CR LF endings, at least `size` long (whole words, so
// no line ending is cut in half).
inline std::string LargeText(std::size_t size)
{
    static const char* const words[] = {"zarvo ", "paker ", "tekst ", "plik ", "luty ", "okno\r\n", "spakuj ",
                                        "rozpakuj ", "dane "};
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i)
        text += words[(i * 7 + i / 3) % 9];
    text += "\r\n";
    return text;
}

// Records the error boxes instead of showing them.
struct TErrorRecorder {
    QStringList titles;
    QStringList texts;

    TErrorRecorder()
    {
        SetErrorDisplay([this](QWidget*, const QString& title, const QString& text) {
            titles.append(title);
            texts.append(text);
        });
    }
    ~TErrorRecorder() { SetErrorDisplay({}); }
};

// Answers the window's questions from a queue instead of a person, and
// records them; with the queue empty the answer is the safe one, Cancel.
struct TQuestionRecorder {
    QStringList texts; // each question's text and its informative text, joined by "\n"
    QStringList buttons; // each question's buttons, joined by "|"
    std::deque<TAnswer> answers;

    TQuestionRecorder()
    {
        SetAsker([this](QWidget*, const TQuestion& q) {
            texts.append(q.text + QStringLiteral("\n") + q.informative);
            buttons.append(QStringList{q.yes, q.no, QStringLiteral("Anuluj")}.join(QChar(u'|')));
            if (answers.empty())
                return TAnswer::Cancel;
            const TAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~TQuestionRecorder() { SetAsker({}); }
};

// Qt's event processing as the component's message pump, with an optional
// hook that runs on every pump first.
struct TPumpHook {
    std::function<void()> hook;

    TPumpHook()
    {
        Application.SetMessagePump([this] {
            if (hook)
                hook();
            QCoreApplication::processEvents();
        });
    }
    ~TPumpHook() { Application.SetMessagePump({}); }
};

} // namespace zarvo::gui

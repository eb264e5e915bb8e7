// The real main window with scripted dialogs and recorded message boxes, for
// tests that drive it with key and mouse events.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <memory>

#include "shell/widgets/main_window.h"
#include "shell/widgets/message_list.h"
#include "shell/widgets/preview_picture.h"
#include "shell/widgets/search_field.h"
#include "shell/widgets/source_editor.h"

namespace tessaly::test {

// Types text as real key presses; "\b" is Backspace. QTest's own typing
// knows ASCII only, so other characters come as key events with their text.
inline void TypeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c == u'\b') QTest::keyClick(w, Qt::Key_Backspace);
        else if (c.unicode() < 0x80) QTest::keyClicks(w, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, w, c.unicode() <= 0xFF ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
}

struct MessageBoxShown {
    QString text;
    QString title;
};

struct WindowOptions {
    int screenWidth = 1024;
    QRect availableArea;   // empty: the window is not fitted to a screen
    QString settingsFile;  // empty: nothing is remembered between windows
};

struct WindowHarness {
    // Answers for the next file dialogs, in order: a path is chosen, an empty
    // text cancels.
    QStringList dialogAnswers;
    QList<FileDialogRequest> dialogRequests;
    QList<MessageBoxShown> messageBoxes;
    // Answers for the next Yes/No questions, in order (true: Yes); a question
    // without an answer left gets No.
    QList<bool> questionAnswers;
    QList<MessageBoxShown> questions;
    // Answers for the next one-line text questions, in order; a question
    // without an answer left is cancelled.
    QStringList textAnswers;
    QList<MessageBoxShown> textQuestions;  // title and label
    std::unique_ptr<MainWindow> window;

    explicit WindowHarness(int screenWidth = 1024) : WindowHarness(WindowOptions{screenWidth, {}}) {}
    explicit WindowHarness(const WindowOptions& options) {
        Platform platform;
        platform.screenWidth = options.screenWidth;
        platform.availableArea = options.availableArea;
        platform.settingsFile = options.settingsFile;
        platform.askYesNo = [this](const QString& text, const QString& title) {
            questions.append({text, title});
            return questionAnswers.isEmpty() ? false : questionAnswers.takeFirst();
        };
        platform.showFileDialog = [this](QWidget*, FileDialogRequest& request) {
            dialogRequests.append(request);
            const QString answer = dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
            request.fileName = answer;
            return !answer.isEmpty();
        };
        platform.showMessageBox = [this](const QString& text, const QString& title) {
            messageBoxes.append({text, title});
        };
        platform.askText = [this](const QString& title, const QString& label,
                                  const QString&) -> std::optional<QString> {
            textQuestions.append({label, title});
            if (textAnswers.isEmpty()) return std::nullopt;
            return textAnswers.takeFirst();
        };
        window = std::make_unique<MainWindow>(platform);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        window->Start();
    }

    SourceEditor* editor() const { return window->Editor(); }
    QString text() const {
        const std::string_view t = window->Editor()->SourceText();
        return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
    }
    void setText(const QByteArray& bytes) {
        window->Editor()->SetSourceText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    std::int64_t caret() const { return window->Editor()->Snapshot().selectionEnd; }
    void placeCaret(std::int64_t position) {
        window->Editor()->PlaceCaret(position);
        QCoreApplication::processEvents();
    }
    QString lineLabel() const { return window->LineLabel()->text(); }
    QString columnLabel() const { return window->ColumnLabel()->text(); }
    QWidget* control(int id) const { return window->Control(id); }
    void click(int id) { QTest::mouseClick(control(id), Qt::LeftButton); }
};

}  // namespace tessaly::test

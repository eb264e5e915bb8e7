/*
 * Installs a context menu that is built afresh on every request: the editor's own standard editing
 * menu, then two checkable colour choices that read the lexer's current state, then the assisting
 * and listing commands, each bound to the matching function in the EditorMenuCommands given once
 * at install time. The commands are moved into the connection's lambda, which holds them for as
 * long as that connection lasts.
 */
#include "shell/widgets/editor_context_menu.h"

#include <QMenu>
#include <QToolTip>

#include "shell/widgets/listing_lexer.h"
#include "shell/widgets/source_editor.h"

namespace tessaly {

void InstallEditorContextMenu(SourceEditor* editor, ListingLexer* lexer, EditorMenuCommands commands) {
    // CustomContextMenu makes the widget emit customContextMenuRequested instead of showing its
    // own menu; without it the lambda below would never run.
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        editor, &QWidget::customContextMenuRequested, editor,
        [editor, lexer, commands = std::move(commands)](const QPoint& at) {
            // Any hover help still showing is hidden so it does not sit on top of the menu.
            QToolTip::hideText();
            QMenu* menu = editor->createStandardContextMenu();
            menu->addSeparator();
            QAction* plain = menu->addAction(QStringLiteral("Plain black text"));
            plain->setCheckable(true);
            // The check mark shows the lexer's state at the moment the menu opens; toggling only
            // calls setPlainText with the new state.
            plain->setChecked(lexer->PlainBlack());
            QObject::connect(plain, &QAction::toggled, editor, commands.setPlainText);
            QAction* dark = menu->addAction(QStringLiteral("Dark paper"));
            dark->setCheckable(true);
            dark->setChecked(lexer->Paper() == PaperKind::Dark);
            QObject::connect(dark, &QAction::toggled, editor, commands.setDarkPaper);
            menu->addAction(QStringLiteral("Instruction help\tF1"), editor, commands.help);
            menu->addAction(QStringLiteral("Follow branch\tF2"), editor, commands.followBranch);
            menu->addAction(QStringLiteral("Who branches here\tCtrl+Shift+U"), editor, commands.references);
            menu->addAction(QStringLiteral("Go to\u2026\tCtrl+G"), editor, commands.goTo);
            menu->addAction(QStringLiteral("Instruction chart\tCtrl+I"), editor, commands.chart);
            menu->addAction(QStringLiteral("Regions\tCtrl+R"), editor, commands.regions);
            menu->addSeparator();
            menu->addAction(QStringLiteral("Comment\u2026\tCtrl+;"), editor, commands.comment);
            menu->addAction(QStringLiteral("Name\u2026\tCtrl+N"), editor, commands.name);
            menu->addAction(QStringLiteral("Notes\tCtrl+Shift+N"), editor, commands.notes);
            menu->addAction(QStringLiteral("Changes\tCtrl+Shift+D"), editor, commands.changes);
            menu->addAction(QStringLiteral("Bytes as a picture\tCtrl+Shift+P"), editor, commands.pictureView);
            menu->addAction(QStringLiteral("Header\tCtrl+Shift+H"), editor, commands.header);
            menu->addAction(QStringLiteral("Instruction search\u2026\tCtrl+Shift+F"), editor,
                            commands.findInstructions);
            // extend is optional; when set, its items follow all the built-in ones.
            if (commands.extend) commands.extend(menu);
            // A new menu is made on every request and popup does not block, so the menu must
            // delete itself on closing or each opening would leave one behind.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(editor->mapToGlobal(at));
        });
}

}  // namespace tessaly

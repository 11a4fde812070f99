/*
 * Implements the platform dialog interface with Qt widgets parented to the active window.
 * messageBox turns the packed style flags into buttons, an icon and a default button through three
 * lookups, runs the box modally and maps the clicked Qt button back to a platform answer. The file
 * and folder dialogs return no value when the person cancels. Each modal loop runs inside an
 * EventTurn.
 */
#include "windows/widget_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/event_pump.h"

namespace kl::windows {

using platform::MsgBoxAnswer;
namespace Style = platform::MsgBoxStyle;

namespace {

// Pairs each Qt button with the answer it reports. The list order is the order the buttons are
// added and also the order the default index counts in.
struct ButtonChoice {
    QMessageBox::StandardButton button;
    platform::MsgBoxAnswer answer;
};

// A style whose button set matches no case gets a single Ok button.
QList<ButtonChoice> buttonsFor(int style) {
    using B = QMessageBox;
    switch (Style::buttons(style)) {
    case Style::OkCancel:
        return {{B::Ok, platform::MsgBoxAnswer::Ok}, {B::Cancel, platform::MsgBoxAnswer::Cancel}};
    case Style::AbortRetryIgnore:
        return {{B::Abort, platform::MsgBoxAnswer::Abort},
                {B::Retry, platform::MsgBoxAnswer::Retry},
                {B::Ignore, platform::MsgBoxAnswer::Ignore}};
    case Style::YesNoCancel:
        return {{B::Yes, platform::MsgBoxAnswer::Yes},
                {B::No, platform::MsgBoxAnswer::No},
                {B::Cancel, platform::MsgBoxAnswer::Cancel}};
    case Style::YesNo:
        return {{B::Yes, platform::MsgBoxAnswer::Yes}, {B::No, platform::MsgBoxAnswer::No}};
    case Style::RetryCancel:
        return {{B::Retry, platform::MsgBoxAnswer::Retry},
                {B::Cancel, platform::MsgBoxAnswer::Cancel}};
    default:
        return {{B::Ok, platform::MsgBoxAnswer::Ok}};
    }
}

// Exclamation maps to Qt's Warning icon; an unlisted icon value shows no icon.
QMessageBox::Icon iconFor(int style) {
    switch (Style::icon(style)) {
    case Style::Critical:
        return QMessageBox::Critical;
    case Style::Question:
        return QMessageBox::Question;
    case Style::Exclamation:
        return QMessageBox::Warning;
    case Style::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Gives indices 0 to 2 for the first to third button; an unknown default value gives the first.
int defaultIndexFor(int style) {
    switch (Style::defaultButton(style)) {
    case Style::DefaultButton2:
        return 1;
    case Style::DefaultButton3:
        return 2;
    default:
        return 0;
    }
}

} // namespace

platform::MsgBoxAnswer WidgetDialogs::messageBox(const QString& prompt, int style,
                                                 const QString& title) {
    QMessageBox box(iconFor(style), title, prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const QList<ButtonChoice> choices = buttonsFor(style);
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button);
    // The index is clamped to the last button: DefaultButton3 on a two-button YesNo box picks No
    // (index 1) rather than reading past the list.
    const int defaultIndex = std::min<int>(defaultIndexFor(style), int(choices.size()) - 1);
    box.setDefaultButton(choices[defaultIndex].button);
    {
        // A modal loop lets timer ticks run: they count as inside whatever showed it.
        const platform::EventTurn turn;
        box.exec();
    }
    // If the box reports no standard button, no choice matches and the fallback below decides the
    // answer.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonChoice& choice : choices) {
        if (choice.button == clicked)
            return choice.answer;
    }
    // Closed with Escape or the title bar: the box's cancel choice, else its only button.
    return choices.size() == 1 ? choices.front().answer : platform::MsgBoxAnswer::Cancel;
}

std::optional<QString> WidgetDialogs::openFile(const platform::FileOpenRequest& request) {
    const platform::EventTurn turn;
    const QString chosen =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title,
                                     request.initialFolder, qtNameFilter(request.filter));
    // An empty result from the dialog means the person cancelled.
    if (chosen.isEmpty())
        return std::nullopt;
    // Spaces around the chosen path are trimmed away.
    return chosen.trimmed();
}

std::optional<QString> WidgetDialogs::chooseFolder(const QString& title,
                                                   const QString& startFolder) {
    const platform::EventTurn turn;
    const QString chosen =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

QString qtNameFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in description and pattern pairs, and a trailing odd part is dropped:
    // "A|*.a|B" yields just "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        // A description that already contains its pattern, such as "Logs (*.Log)" with "*.Log", is
        // kept as it is, so the pattern is not shown twice.
        filters << (description.contains(pattern)
                        ? description
                        : description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    // A filter without any pipe, such as "*.txt", is passed through trimmed rather than lost.
    if (filters.isEmpty() && !pipeFilter.trimmed().isEmpty())
        filters << pipeFilter.trimmed();
    return filters.join(QStringLiteral(";;"));
}

} // namespace kl::windows

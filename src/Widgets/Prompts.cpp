/*
 * Puts each modal question to a replaceable handler first, and to the real Qt dialog only when
 * that handler is empty. The handlers form one process-wide set, so replacing it affects all later
 * calls.
 */
#include "Widgets/Prompts.h"

#include <QDialog>
#include <QInputDialog>

namespace tam {

namespace {

PromptAnswers& answers()
{
    static PromptAnswers current;
    return current;
}

} // namespace

PromptAnswers setPromptAnswers(PromptAnswers replacement)
{
    // Moved out first, so that the caller gets the old handlers and can restore them with a second
    // call; the moved-from set is overwritten at once.
    PromptAnswers previous = std::move(answers());
    answers() = std::move(replacement);
    return previous;
}

std::optional<int> askInt(const IntPrompt& prompt)
{
    if (answers().integer)
        return answers().integer(prompt);
    bool ok = false;
    const int value = QInputDialog::getInt(prompt.parent, prompt.title, prompt.label, prompt.value, prompt.minimum,
                                           prompt.maximum, prompt.step, &ok);
    // getInt returns a number even on cancel, so ok alone separates a chosen 0 from no answer.
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> askDouble(const DoublePrompt& prompt)
{
    if (answers().floating)
        return answers().floating(prompt);
    bool ok = false;
    const double value = QInputDialog::getDouble(prompt.parent, prompt.title, prompt.label, prompt.value,
                                                 prompt.minimum, prompt.maximum, prompt.decimals, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QMessageBox::StandardButton askQuestion(const QuestionPrompt& prompt)
{
    if (answers().question)
        return answers().question(prompt);
    return QMessageBox::question(prompt.parent, prompt.title, prompt.text, prompt.buttons, prompt.defaultButton);
}

int runModal(QDialog& dialog)
{
    if (answers().dialog)
        return answers().dialog(dialog);
    return dialog.exec();
}

} // namespace tam

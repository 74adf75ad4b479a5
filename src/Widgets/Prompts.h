#pragma once
// The modal questions of the program: a number, a yes-or-no question, a
// dialog run to its end. Every caller goes through these functions, and a
// test can replace the person who answers them, so that the roads behind a
// modal dialog run without one. GUI thread only.
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace tam {

// A number to ask for: the value offered and the range it may take.
template <class Number>
struct NumberPrompt {
    QWidget* parent = nullptr;
    QString title;
    QString label;
    Number value = 0;
    Number minimum = 0;
    Number maximum = 0;
};

struct IntPrompt : NumberPrompt<int> {
    int step = 1;
};

struct DoublePrompt : NumberPrompt<double> {
    int decimals = 2;
};

struct QuestionPrompt {
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// The number chosen, or none when the person cancelled.
std::optional<int> askInt(const IntPrompt& prompt);
std::optional<double> askDouble(const DoublePrompt& prompt);
// The button the person chose.
QMessageBox::StandardButton askQuestion(const QuestionPrompt& prompt);
// Runs the dialog modally and returns its result.
int runModal(QDialog& dialog);

// Who answers instead of a person; an empty member leaves that kind of
// question to the real dialog.
struct PromptAnswers {
    std::function<std::optional<int>(const IntPrompt&)> integer;
    std::function<std::optional<double>(const DoublePrompt&)> floating;
    std::function<QMessageBox::StandardButton(const QuestionPrompt&)> question;
    std::function<int(QDialog&)> dialog;
};

// Makes answers answer from now on; returns the answers it replaces.
PromptAnswers setPromptAnswers(PromptAnswers answers);

} // namespace tam

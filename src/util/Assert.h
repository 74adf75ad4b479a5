#pragma once
// Internal consistency checks. They stay active in release builds: a failed
// check is reported as a fatal message (expression, file, line, function)
// through the process message handler, which ends the program.
#include <QtGlobal>
#include <QMessageLogger>

#define TAM_ASSERT(expr)                                                        \
    do {                                                                        \
        if (Q_UNLIKELY(!(expr)))                                                \
            QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).fatal("%s", #expr); \
    } while (false)

#include "ViewModels/UnexpectedError.h"

#include "Services/Common/Blank.h"
#include "Services/Common/FileSystemError.h"

#include <QUnhandledException>

#include <new>

namespace Quenmark {

QString DescribeUnexpected(std::exception_ptr failure)
{
    const QString fallback = QStringLiteral("Something went wrong.");
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException& wrapper) {
        // The thread pool wraps what a worker threw; its what() is only "std::exception". The
        // cause is the exception inside.
        return wrapper.exception() ? DescribeUnexpected(wrapper.exception()) : fallback;
    } catch (const FileSystemError& error) {
        return QStringLiteral("Something went wrong: ") + error.Message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Something went wrong: out of memory.");
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        return Blank::IsBlank(text) ? fallback : QStringLiteral("Something went wrong: ") + text.trimmed();
    } catch (...) {
        return fallback;
    }
}

} // namespace Quenmark

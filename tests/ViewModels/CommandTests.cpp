// The command objects: the can-execute rule, one execution at a time, cancellation through the
// execution's own stop token, and failures that never leave the command.

#include "ViewModels/AsyncCommand.h"
#include "ViewModels/Command.h"

#include "Services/Common/OperationCanceled.h"
#include "ViewModelTestSupport.h"

#include <QPromise>
#include <QSignalSpy>

#include <stdexcept>

using namespace Quenmark;
using namespace Quenmark::Testing;

class CommandTests : public QObject {
    Q_OBJECT

private slots:
    void command_runsOnlyWhenItCan()
    {
        bool allowed = false;
        int runs = 0;
        // Both lambdas capture by reference, so the test steers the rule through allowed and
        // counts the runs.
        Command command([&] { ++runs; }, [&] { return allowed; });
        QSignalSpy announced(&command, &Command::canExecuteChanged);
        command.Execute();
        QCOMPARE(runs, 0);
        allowed = true;
        // Raising the change only announces it, once; the following Execute is what runs the
        // action.
        command.RaiseCanExecuteChanged();
        QCOMPARE(announced.count(), 1);
        command.Execute();
        QCOMPARE(runs, 1);
    }

    void asyncCommand_oneExecutionAtATime_withItsOwnStopToken()
    {
        std::vector<std::stop_token> tokens;
        std::vector<QPromise<void>> promises;
        AsyncCommand command([&](std::stop_token stop) {
            tokens.push_back(stop);
            promises.emplace_back();
            // Starting the promise leaves its future unfinished until finish(), so the command
            // stays running for as long as the test wants.
            promises.back().start();
            return promises.back().future();
        });
        QSignalSpy running(&command, &AsyncCommand::isRunningChanged);
        QFuture<void> first = command.ExecuteAsync();
        QVERIFY(command.IsRunning());
        QVERIFY(!command.CanExecute());
        QVERIFY(command.CanCancel());
        // A refused call returns a finished future without calling the action, which tokens still
        // holding one entry confirms.
        QVERIFY(command.ExecuteAsync().isFinished()); // refused while running
        QCOMPARE(tokens.size(), std::size_t(1));

        // Cancel requests a stop on the running execution's token and cannot be asked for again,
        // although the execution has not ended yet.
        command.Cancel();
        QVERIFY(tokens[0].stop_requested());
        QVERIFY(!command.CanCancel());
        // The action ends by reporting OperationCanceled, as a stopped execution would.
        // isRunningChanged has then fired twice, once at the start and once at the end.
        promises[0].setException(std::make_exception_ptr(OperationCanceled()));
        promises[0].finish();
        QVERIFY(Await(first));
        QVERIFY(!command.IsRunning());
        QCOMPARE(running.count(), 2);

        QFuture<void> second = command.ExecuteAsync();
        QCOMPARE(tokens.size(), std::size_t(2));
        QVERIFY(!tokens[1].stop_requested()); // a fresh source for each execution
        promises[1].finish();
        QVERIFY(Await(second));
        QVERIFY(command.CanExecute());
    }

    void asyncCommand_unexpectedFailures_goToTheHandler_data()
    {
        QTest::addColumn<bool>("synchronous");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        // The failure arrives either as a failed future or as an exception thrown before any
        // future exists. Text that is only white space gives the message without a colon.
        QTest::newRow("in the future") << false << "disk on fire" << "Something went wrong: disk on fire";
        QTest::newRow("while starting") << true << "no folder" << "Something went wrong: no folder";
        QTest::newRow("without text") << false << " " << "Something went wrong.";
    }

    void asyncCommand_unexpectedFailures_goToTheHandler()
    {
        QFETCH(bool, synchronous);
        QFETCH(QString, what);
        QStringList shown;
        AsyncCommand command(
            [&](std::stop_token) -> QFuture<void> {
                if (synchronous)
                    throw std::runtime_error(what.toStdString());
                return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(std::runtime_error(what.toStdString())));
            },
            {}, [&](const QString& message) { shown.append(message); });
        QFuture<void> done = command.ExecuteAsync();
        QVERIFY(Await(done));
        QVERIFY(!command.IsRunning());
        // value(0) yields an empty string when nothing was shown, so a missing message fails the
        // comparison instead of indexing out of range.
        QTEST(shown.value(0), "expected");
        QCOMPARE(shown.size(), 1);
        // Cancellations are quiet.
        AsyncCommand quiet([](std::stop_token) { return QtFuture::makeExceptionalFuture<void>(OperationCanceled()); }, {},
                           [&](const QString& message) { shown.append(message); });
        // The canceled execution ends without adding to shown, which still holds the one earlier
        // message.
        QVERIFY(Await(quiet.ExecuteAsync()));
        QCOMPARE(shown.size(), 1);
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(CommandTests)
#include "CommandTests.moc"

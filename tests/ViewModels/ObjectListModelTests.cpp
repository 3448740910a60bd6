// The list model of the window's item views: Assign() turns one list into another by removals,
// moves, insertions and data changes that a view can follow (checked by Qt's model tester and by
// replaying them on a copy), never by a reset.

#include "ViewModels/ObjectListModel.h"

#include "ViewModelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>
#include <vector>

using namespace Quenmark;

namespace {

// What a view holds: a copy of the list kept up to date from the model's signals alone.
class Follower : public QObject {
public:
    explicit Follower(ObjectListModel& model) : m_model(model)
    {
        m_items = model.Items();
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i)
                m_items.insert(i, m_model.At(i));
            ++Changes;
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            m_items.remove(first, last - first + 1);
            ++Changes;
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    QCOMPARE(first, last);
                    m_items.move(first, to > first ? to - 1 : to);
                    ++Changes;
                });
        connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
            for (int i = from.row(); i <= to.row(); ++i)
                m_items[i] = m_model.At(i);
            ++Changes;
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] {
            m_items = m_model.Items();
            ++Resets;
        });
    }
    const QList<QObject*>& Items() const { return m_items; }
    int Changes = 0;
    int Resets = 0;

private:
    ObjectListModel& m_model;
    QList<QObject*> m_items;
};

} // namespace

class ObjectListModelTests : public QObject {
    Q_OBJECT

private:
    // Objects named by letters; an upper-case letter is a new object with the key of its lower-case
    // letter (a rebuilt row of the same product).
    std::vector<std::unique_ptr<QObject>> m_objects;
    QHash<QChar, QObject*> m_byLetter;

    QObject* Object(QChar letter)
    {
        QObject*& object = m_byLetter[letter];
        if (!object) {
            m_objects.push_back(std::make_unique<QObject>());
            object = m_objects.back().get();
            object->setObjectName(QString(letter.toLower()));
        }
        return object;
    }
    QList<QObject*> Objects(const QString& letters)
    {
        QList<QObject*> out;
        for (QChar letter : letters)
            out.append(Object(letter));
        return out;
    }

private slots:
    void init()
    {
        m_objects.clear();
        m_byLetter.clear();
    }

    void assign_followsByChangesInPlace_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("changes"); // signals a view sees; -1: not checked
        QTest::newRow("same") << "abcde" << "abcde" << 0;
        QTest::newRow("filtered") << "abcdef" << "ace" << 3;
        QTest::newRow("filtered in runs") << "abcdef" << "aef" << 1;
        QTest::newRow("back to all") << "ace" << "abcdef" << 3;
        QTest::newRow("from nothing") << "" << "abc" << 1;
        QTest::newRow("to nothing") << "abc" << "" << 1;
        QTest::newRow("rebuilt in place") << "abcd" << "aBcD" << 2;
        QTest::newRow("moved") << "abcd" << "dabc" << 1;
        QTest::newRow("reversed") << "abcd" << "dcba" << -1;
        QTest::newRow("everything at once") << "abcdefg" << "hGaxcB" << -1;
        QTest::newRow("an object twice") << "ab" << "abab" << -1;
    }

    void assign_followsByChangesInPlace()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, changes);
        ObjectListModel model(QByteArrayLiteral("row"), nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto key = [](const QObject* object) { return object->objectName(); };
        model.Assign(Objects(from), key);
        QCOMPARE(model.Items(), Objects(from));

        Follower view(model);
        QSignalSpy count(&model, &ObjectListModel::countChanged);
        model.Assign(Objects(to), key);
        QCOMPARE(model.Items(), Objects(to));
        QCOMPARE(view.Items(), Objects(to));
        QCOMPARE(view.Resets, 0);
        if (changes >= 0)
            QCOMPARE(view.Changes, changes);
        QCOMPARE(count.count(), from.size() == to.size() ? 0 : 1);
    }

    // Without a key, an object is only itself: another object is another row.
    void assign_withoutKey_byObject()
    {
        ObjectListModel model(QByteArrayLiteral("row"), nullptr);
        model.Assign(Objects(QStringLiteral("ab")));
        Follower view(model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.Assign(Objects(QStringLiteral("aB")));
        QCOMPARE(view.Items(), Objects(QStringLiteral("aB")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(view.Changes, 2);
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(ObjectListModelTests)
#include "ObjectListModelTests.moc"

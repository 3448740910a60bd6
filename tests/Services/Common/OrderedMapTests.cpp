#include "Services/Common/OrderedMap.h"

#include <gtest/gtest.h>

namespace Quenmark {
namespace {

// Small maps are searched in place and large ones through their index; both must keep the first
// place and the last value of a repeated key, and tell keys apart by exact case.
TEST(OrderedMap, RepeatedKeyKeepsFirstPlaceAndLastValueAtAnySize)
{
    for (int size : {3, 8, 9, 40}) {
        SCOPED_TRACE(size);
        OrderedMap<int> map;
        for (int i = 0; i < size; ++i)
            map.InsertOrAssign(QString::number(i), i);
        map.InsertOrAssign(QStringLiteral("1"), 100);
        map.InsertOrAssign(QStringLiteral("K"), 7);
        map.InsertOrAssign(QStringLiteral("k"), 8);

        ASSERT_EQ(map.size(), static_cast<size_t>(size + 2));
        EXPECT_EQ((map.begin() + 1)->first, QStringLiteral("1"));
        EXPECT_EQ(*map.Find(QStringLiteral("1")), 100);
        EXPECT_EQ(*map.Find(QStringLiteral("K")), 7);
        EXPECT_EQ(*map.Find(QStringLiteral("k")), 8);
        EXPECT_EQ(map.Find(QStringLiteral("missing")), nullptr);
        EXPECT_EQ(*map.Find(QString::number(size - 1)), size - 1);
    }
}

} // namespace
} // namespace Quenmark

#include "cli/TextTable.h"

#include <gtest/gtest.h>

// Columns are padded by what a terminal shows: the marker, "°" and an accented letter take one
// column each (they take two or three bytes), and a combining accent none.
TEST(TextTable, ColumnsLineUpByDisplayWidth)
{
    EXPECT_EQ(TextTable::displayWidth(QStringLiteral("—")), 1);
    EXPECT_EQ(TextTable::displayWidth(QStringLiteral("30.6°C")), 6);
    EXPECT_EQ(TextTable::displayWidth(QStringLiteral("e\u0301t\u00e9")), 3);

    TextTable table({"Name", "Temperature", "Note"});
    table.addRow({"Caf\u00e9", TextTable::missingMarker, "x"});
    table.addRow({"BAT0", "30.6°C", ""});
    EXPECT_EQ(table.text(), QStringLiteral("Name  Temperature  Note\n"
                                           "Café  —            x\n"
                                           "BAT0  30.6°C\n"));
}

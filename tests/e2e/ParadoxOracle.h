// Test-only: reads a Paradox table with pxlib, independently of the project's own engine, as
// rows of display texts (numbers as the grid shows them, text in UTF-8 converted to QString).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct ParadoxContents {
    QStringList fields;
    std::vector<QStringList> rows;
    QString error;  // empty when the file was read
};

ParadoxContents ReadParadoxTable(const QString& path);

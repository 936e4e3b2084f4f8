#pragma once
// The record readers that the data access objects create on request: lines, areas and points
// of ".lv1" files and the crossings of ".gcx" files. The caller of a factory owns the reader.
// Their reading operations come with the readers' own implementations.

class CLineReader {
public:
    virtual ~CLineReader() = default;
};

class CAreaReader {
public:
    virtual ~CAreaReader() = default;
};

class CPointReader {
public:
    virtual ~CPointReader() = default;
};

class CGcxCrossingReader {
public:
    virtual ~CGcxCrossingReader() = default;
};

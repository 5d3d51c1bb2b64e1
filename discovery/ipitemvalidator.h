#pragma once

#include <QIntValidator>
#include <QString>

// Validates one octet of an IPv4 address while it is typed: plain ASCII
// digits, at most as many as the largest octet has, with a value from 0 to
// 255. An empty octet is intermediate; fixup() turns it into "0".
class IPItemValidator : public QIntValidator
{
    Q_OBJECT

public:
    static constexpr int OctetMin = 0;
    static constexpr int OctetMax = 255;

    explicit IPItemValidator(QObject *parent = nullptr);

    // The number of characters of the largest octet.
    static int maxDigits();

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};

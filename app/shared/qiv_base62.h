#pragma once

#include <QString>

// Referral codes: a user id (a decimal number in text form) written in base 62 with the digits
// 0-9, A-Z, a-z (upper and lower case are different digits), most significant first.
class QivBase62 {
public:
    // Decimal text to base 62. A text that is not a signed 64-bit decimal number prints one line
    // and counts as 0; 0 and negative values give the empty text.
    static QString encode(const QString& decimal);
    // Base 62 to decimal text. Computed in unsigned 64-bit arithmetic, which wraps on overflow,
    // over the text's UTF-16 units; a unit outside the alphabet counts as -1. The result is read
    // as a signed 64-bit value: the empty text for 0, else its decimal form (with a minus sign
    // when negative).
    static QString decode(const QString& code);

    // The code of the first referral text in `text` ("Referral Code:", "推薦碼:" or "推荐码:",
    // white space, the code, ";"), unchanged; the empty text when there is none. The caller
    // trims it.
    static QString extractReferralCode(const QString& text);
};

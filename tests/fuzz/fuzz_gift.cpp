// The GIFT reader on any bytes, checked as bankfuzz.h says.

#include "bankfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzQuestionBank(data, size, QuestionBank::Format::Gift);
}

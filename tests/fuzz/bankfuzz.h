#pragma once

// What the fuzz harnesses of the question-bank readers check: a reader
// either refuses the file with a message or gives at least one question, and
// what it gives survives the way out as Moodle XML and back in with the same
// kinds; GIFT is written too.

#include "fuzzsupport.h"
#include "questionbank.h"

#include <vector>

inline int fuzzQuestionBank(const uint8_t *data, size_t size, QuestionBank::Format format)
{
    const QuestionBank::ImportResult r = QuestionBank::read(FuzzSupport::bytesOf(data, size), format);
    if (r.error.isEmpty() == r.questions.empty())
        FuzzSupport::fail("neither an error nor a question");
    if (r.questions.empty())
        return 0;
    std::vector<const Question *> list;
    for (const auto &q : r.questions)
        list.push_back(q.get());
    (void)QuestionBank::write(list, QuestionBank::Format::Gift);
    const QuestionBank::ImportResult back = QuestionBank::read(QuestionBank::write(list, QuestionBank::Format::MoodleXml).data,
                                                               QuestionBank::Format::MoodleXml);
    if (back.questions.size() != r.questions.size())
        FuzzSupport::fail("the questions written as Moodle XML read back as another number of questions");
    for (size_t i = 0; i < list.size(); ++i)
        if (back.questions[i]->kind() != list[i]->kind())
            FuzzSupport::fail("a question written as Moodle XML reads back as another kind");
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

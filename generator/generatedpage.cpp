/*
 * Runs a PageGenerator configured from PageOptions, then packs its HTML text, encoded bytes and
 * form id into a GeneratedPage; exportPage only writes those bytes.
 */
#include "generatedpage.h"
#include "outofmemory.h"

#include "quiz.h"
#include "savefile.h"

#include <new>

bool generatePage(const Quiz &quiz, GeneratedPage *page, QString *error, const PageOptions &options, PageGenerator::Failure *failure)
{
    PageGenerator generator(quiz);
    if (!options.templatePath.isEmpty())
        generator.setTemplatePath(options.templatePath);
    if (options.formIdSource)
        generator.setFormIdSource(options.formIdSource);
    // The server-scoring settings are passed every time, also when withoutRightAnswers is false.
    generator.setServerScored(options.withoutRightAnswers, options.formAction, options.extraHiddenFields);
    // Reset first, so that on success the caller never sees a kind of failure left from earlier.
    if (failure)
        *failure = PageGenerator::Failure::None;
    QString html;
    QByteArray bytes;
    if (!generator.generate(&html, error, &bytes)) {
        if (failure)
            *failure = generator.failure();
        return false;
    }
    // The result is assembled in a local and moved into *page only when complete, so an allocation
    // failure leaves *page untouched and is reported as OutOfMemory.
    try {
        GeneratedPage result;
        result.bytes = std::move(bytes);
        result.text = std::move(html);
        result.formId = generator.formId();
        *page = std::move(result);
    } catch (const std::bad_alloc &) {
        if (failure)
            *failure = PageGenerator::Failure::OutOfMemory;
        if (error)
            *error = OutOfMemory::generating();
        return false;
    }
    return true;
}

bool exportPage(const GeneratedPage &page, const QString &path, QString *error)
{
    // Only the bytes are written; the text form is not used here.
    return writeFileSafely(path, page.bytes, error);
}

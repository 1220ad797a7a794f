// The results area: Datenschutz: retention, deletion, information and the audit log.

#include "adminarea.h"

void addPrivacyPages(AdminArea &area)
{
    Q_UNUSED(area)
}

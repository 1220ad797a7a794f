// The results area: Statistik and Neu bewerten.

#include "adminarea.h"

void addStatisticsPages(AdminArea &area)
{
    Q_UNUSED(area)
}

#pragma once

#include <libical/ical.h>

#include <memory>

namespace korvel::libical {

// Makes libical's errors plain return values, never an abort; once per process.
void setUp();

struct ComponentDeleter
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter
{
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using Iterator = std::unique_ptr<icalrecur_iterator, IteratorDeleter>;

} // namespace korvel::libical

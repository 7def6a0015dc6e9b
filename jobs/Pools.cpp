#include "jobs/Pools.h"

#include <algorithm>

namespace Jobs {

Pools::Pools(int threads)
{
    work_.setMaxThreadCount(std::max(threads, 1));
    writes_.setMaxThreadCount(std::max(threads, 1));
}

Pools::~Pools() { waitForDone(); }

bool Pools::busy() const { return work_.activeThreadCount() > 0 || writes_.activeThreadCount() > 0; }

void Pools::waitForDone()
{
    work_.waitForDone();
    writes_.waitForDone();
}

} // namespace Jobs

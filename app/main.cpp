#include "Startup.h"
#include "memory/MemoryPolicy.h"

int main(int argc, char** argv)
{
    // Before anything allocates or starts a thread.
    tam::keepFreedMemoryForReuse();
    return tam::runApplication(argc, argv);
}

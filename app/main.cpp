#include "Startup.h"

int main(int argc, char** argv)
{
    return tam::runApplication(argc, argv);
}

// keeps the library non-empty until its first source arrives
namespace vk_calibration_placeholder {
int unused = 0;
}

# Reads the image's headers with objdump and fails on anything the shipped
# program must not be: another format, a console program, a non-system DLL,
# a link time stamped into it, or an application manifest that is missing,
# not well-formed, or not the one Windows must read.
#   cmake -DIMAGE=Updater.exe -DVERSION=1.2.3 [-DMANIFEST_OUT=file] -P check_image.cmake
find_program(OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)
find_program(XMLLINT xmllint REQUIRED)
execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump could not read ${IMAGE}")
endif()
if(NOT headers MATCHES "file format pei-i386")
  message(FATAL_ERROR "${IMAGE} is not a PE32 i686 image")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000002")
  message(FATAL_ERROR "${IMAGE} is not a GUI-subsystem program")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
set(allowed "KERNEL32.dll;USER32.dll;ADVAPI32.dll;msvcrt.dll")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOUPPER "${dll}" dll_upper)
  set(known FALSE)
  foreach(system_dll IN LISTS allowed)
    string(TOUPPER "${system_dll}" system_upper)
    if(dll_upper STREQUAL system_upper)
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    message(FATAL_ERROR "${IMAGE} imports ${dll}, which is not a system DLL")
  endif()
endforeach()

# The resource section, walked as Windows' loader walks it: type, then name,
# then language, down to the data entry that gives the bytes' address and size.
execute_process(COMMAND ${OBJDUMP} -h ${IMAGE} OUTPUT_VARIABLE sections)
if(NOT sections MATCHES "\\.rsrc +[0-9a-f]+ +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+)")
  message(FATAL_ERROR "${IMAGE} has no resource section")
endif()
set(rsrc_vma 0x${CMAKE_MATCH_1})
set(rsrc_file 0x${CMAKE_MATCH_2})
if(NOT headers MATCHES "ImageBase[ \t]+([0-9a-f]+)")
  message(FATAL_ERROR "objdump shows no image base for ${IMAGE}")
endif()
math(EXPR rsrc_rva "${rsrc_vma} - 0x${CMAKE_MATCH_1}")

function(read_le offset size out)  # a little-endian unsigned integer at a file offset
  math(EXPR offset "${offset}")
  file(READ ${IMAGE} bytes OFFSET ${offset} LIMIT ${size} HEX)
  set(value "")
  math(EXPR last "${size} - 1")
  foreach(i RANGE 0 ${last})
    math(EXPR at "${i} * 2")
    string(SUBSTRING "${bytes}" ${at} 2 byte)
    set(value "${byte}${value}")
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Two builds of one commit must be byte for byte the same: no link time in the
# file header (TimeDateStamp, 8 bytes into the header that e_lfanew points to).
read_le(0x3c 4 pe_header)
read_le(${pe_header}+8 4 link_time)
if(NOT link_time EQUAL 0)
  message(FATAL_ERROR "${IMAGE} carries a link time (${link_time} seconds after 1970)")
endif()

# The entry with `id` in the directory at `directory` (an offset within the
# section); its target's offset, the subdirectory flag taken off.
function(resource_entry directory id what out)
  math(EXPR at "${rsrc_file} + ${directory}")
  read_le(${at}+12 2 named)
  read_le(${at}+14 2 numbered)
  math(EXPR count "${named} + ${numbered}")
  foreach(i RANGE 1 ${count})
    math(EXPR entry "${at} + 16 + (${i} - 1) * 8")
    read_le(${entry} 4 entry_id)
    if(entry_id EQUAL id OR id STREQUAL "first")
      read_le(${entry}+4 4 target)
      math(EXPR target "${target} & 0x7fffffff")
      set(${out} ${target} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${IMAGE} has no ${what} resource")
endfunction()

resource_entry(0 24 "manifest (RT_MANIFEST)" names)
resource_entry(${names} 1 "manifest with id 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID)" languages)
resource_entry(${languages} first "manifest language" data_entry)
math(EXPR data_entry "${rsrc_file} + ${data_entry}")
read_le(${data_entry} 4 manifest_rva)
read_le(${data_entry}+4 4 manifest_size)
math(EXPR manifest_at "${rsrc_file} + ${manifest_rva} - ${rsrc_rva}")
file(READ ${IMAGE} manifest OFFSET ${manifest_at} LIMIT ${manifest_size})
if(NOT MANIFEST_OUT)
  set(MANIFEST_OUT ${CMAKE_CURRENT_BINARY_DIR}/Updater.manifest.from-image)
endif()
file(WRITE ${MANIFEST_OUT} "${manifest}")

execute_process(COMMAND ${XMLLINT} --noout ${MANIFEST_OUT} RESULT_VARIABLE malformed ERROR_VARIABLE why)
if(malformed)
  message(FATAL_ERROR "The manifest in ${IMAGE} is not well-formed XML:\n${why}")
endif()

# What Windows must read there, each as an XPath over the manifest and the
# value it must give. Names are matched with their namespaces, as Windows does.
macro(element name namespace)
  set(${name} "*[local-name()='${name}' and namespace-uri()='${namespace}']")
endmacro()
element(assembly "urn:schemas-microsoft-com:asm.v1")
element(assemblyIdentity "urn:schemas-microsoft-com:asm.v1")
element(trustInfo "urn:schemas-microsoft-com:asm.v3")
element(security "urn:schemas-microsoft-com:asm.v3")
element(requestedPrivileges "urn:schemas-microsoft-com:asm.v3")
element(requestedExecutionLevel "urn:schemas-microsoft-com:asm.v3")
element(compatibility "urn:schemas-microsoft-com:compatibility.v1")
element(compatibilityApplication "urn:schemas-microsoft-com:compatibility.v1")
string(REPLACE "compatibilityApplication" "application" compatibilityApplication "${compatibilityApplication}")
element(supportedOS "urn:schemas-microsoft-com:compatibility.v1")
element(application "urn:schemas-microsoft-com:asm.v3")
element(windowsSettings "urn:schemas-microsoft-com:asm.v3")
element(dpiAware "http://schemas.microsoft.com/SMI/2005/WindowsSettings")
element(dpiAwareness "http://schemas.microsoft.com/SMI/2016/WindowsSettings")
element(dependency "urn:schemas-microsoft-com:asm.v1")
element(dependentAssembly "urn:schemas-microsoft-com:asm.v1")
set(privileges "/${assembly}/${trustInfo}/${security}/${requestedPrivileges}/${requestedExecutionLevel}")
set(supported "/${assembly}/${compatibility}/${compatibilityApplication}/${supportedOS}")
set(settings "/${assembly}/${application}/${windowsSettings}")
set(controls "/${assembly}/${dependency}/${dependentAssembly}/${assemblyIdentity}")
set(rows
  "execution level|string(${privileges}/@level)|highestAvailable"
  "no UI access|string(${privileges}/@uiAccess)|false"
  "one execution level|count(${privileges})|1"
  "Windows Vista|count(${supported}[@Id='{e2011457-1546-43c5-a5fe-008deee3d3f0}'])|1"
  "Windows 7|count(${supported}[@Id='{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'])|1"
  "Windows 8|count(${supported}[@Id='{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}'])|1"
  "Windows 8.1|count(${supported}[@Id='{1f676c76-80e1-4239-95bb-83d0f6d0da78}'])|1"
  "Windows 10 and 11|count(${supported}[@Id='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'])|1"
  "DPI aware|normalize-space(${settings}/${dpiAware})|true"
  "DPI awareness|normalize-space(${settings}/${dpiAwareness})|PerMonitorV2"
  "Common Controls|string(${controls}/@name)|Microsoft.Windows.Common-Controls"
  "Common Controls version|string(${controls}/@version)|6.0.0.0"
  "Common Controls key|string(${controls}/@publicKeyToken)|6595b64144ccf1df"
  "Common Controls architecture|string(${controls}/@processorArchitecture)|*"
  "program version|string(/${assembly}/${assemblyIdentity}/@version)|${VERSION}.0"
)
set(wrong "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 xpath)
  list(GET row 2 expected)
  execute_process(COMMAND ${XMLLINT} --xpath "${xpath}" ${MANIFEST_OUT} OUTPUT_VARIABLE actual ERROR_VARIABLE ignored)
  string(STRIP "${actual}" actual)
  if(NOT actual STREQUAL expected)
    string(APPEND wrong "\n  ${name}: '${actual}', must be '${expected}'")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "The manifest in ${IMAGE} is not the one Windows must read:${wrong}")
endif()
message(STATUS "${IMAGE}: pei-i386, GUI subsystem, imports ${imports}, no link time, manifest (${manifest_size} bytes) as required")

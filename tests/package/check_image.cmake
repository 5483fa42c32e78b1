# Reads the image's headers with objdump and fails on anything the shipped
# program must not be: another format, a console program, a non-system DLL,
# a link time stamped into it, an application manifest that is missing, not
# well-formed, or not the one Windows must read, or a version resource that
# Explorer would not show, or that is not, field by field, the one the build
# sets.
# The workstation check (PROGRAM=UpdaterCheck) is held to the same, as the
# console program it is, with its own manifest and description.
#   cmake -DIMAGE=Updater.exe -DVERSION=1.2.3 [-DPROGRAM=UpdaterCheck] [-DMANIFEST_OUT=file] -P check_image.cmake
if(NOT PROGRAM)
  set(PROGRAM Updater)
endif()
if(PROGRAM STREQUAL "UpdaterCheck")
  set(subsystem 00000003)
  set(subsystem_name console)
  set(execution_level asInvoker)
  set(description "Updater check: what Updater.exe would do on this workstation, read-only")
else()
  set(subsystem 00000002)
  set(subsystem_name GUI)
  set(execution_level highestAvailable)
  set(description "Updater: brings the firewall configuration of a ZEMO workstation up to date")
endif()
find_program(OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)
find_program(XMLLINT xmllint REQUIRED)
execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump could not read ${IMAGE}")
endif()
if(NOT headers MATCHES "file format pei-i386")
  message(FATAL_ERROR "${IMAGE} is not a PE32 i686 image")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+${subsystem}")
  message(FATAL_ERROR "${IMAGE} is not a ${subsystem_name}-subsystem program")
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

# What sets two lists apart, a line each: those only in the actual one ("not
# expected"), those only in the expected one ("missing"), or, when both hold
# the same lines, that they come in another order. what names the lines.
function(list_differences actual expected what out)
  set(differences "")
  foreach(line IN LISTS actual)
    list(FIND expected "${line}" found)
    if(found EQUAL -1)
      string(APPEND differences "\n  not expected: ${line}")
    endif()
  endforeach()
  foreach(line IN LISTS expected)
    list(FIND actual "${line}" found)
    if(found EQUAL -1)
      string(APPEND differences "\n  missing: ${line}")
    endif()
  endforeach()
  if(differences STREQUAL "")
    set(differences "\n  the same ${what} in another order")
  endif()
  set(${out} "${differences}" PARENT_SCOPE)
endfunction()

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

# The file offset and size of the resource of `type` and `id`, its first language.
function(resource_data type id what out_offset out_size)
  resource_entry(0 ${type} "${what}" names)
  resource_entry(${names} ${id} "${what} with id ${id}" languages)
  resource_entry(${languages} first "${what} language" data_entry)
  math(EXPR data_entry "${rsrc_file} + ${data_entry}")
  read_le(${data_entry} 4 rva)
  read_le(${data_entry}+4 4 size)
  math(EXPR offset "${rsrc_file} + ${rva} - ${rsrc_rva}")
  set(${out_offset} ${offset} PARENT_SCOPE)
  set(${out_size} ${size} PARENT_SCOPE)
endfunction()

resource_data(24 1 "manifest (RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)" manifest_at manifest_size)
file(READ ${IMAGE} manifest OFFSET ${manifest_at} LIMIT ${manifest_size})
if(NOT MANIFEST_OUT)
  set(MANIFEST_OUT ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}.manifest.from-image)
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
  "execution level|string(${privileges}/@level)|${execution_level}"
  "no UI access|string(${privileges}/@uiAccess)|false"
  "one execution level|count(${privileges})|1"
  "Windows Vista|count(${supported}[@Id='{e2011457-1546-43c5-a5fe-008deee3d3f0}'])|1"
  "Windows 7|count(${supported}[@Id='{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'])|1"
  "Windows 8|count(${supported}[@Id='{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}'])|1"
  "Windows 8.1|count(${supported}[@Id='{1f676c76-80e1-4239-95bb-83d0f6d0da78}'])|1"
  "Windows 10 and 11|count(${supported}[@Id='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'])|1"
  "program version|string(/${assembly}/${assemblyIdentity}/@version)|${VERSION}.0"
)
if(PROGRAM STREQUAL "Updater")
  list(APPEND rows
  "DPI aware|normalize-space(${settings}/${dpiAware})|true"
  "DPI awareness|normalize-space(${settings}/${dpiAwareness})|PerMonitorV2"
  "Common Controls|string(${controls}/@name)|Microsoft.Windows.Common-Controls"
  "Common Controls version|string(${controls}/@version)|6.0.0.0"
  "Common Controls key|string(${controls}/@publicKeyToken)|6595b64144ccf1df"
  "Common Controls architecture|string(${controls}/@processorArchitecture)|*"
  )
endif()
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
# The whole manifest, element by element in document order: its depth, its
# name with the namespace resolved, its attributes sorted, its own text. A
# setting added (say an activeCodePage that would turn the program's ANSI
# texts into UTF-8) fails as surely as one missing or changed; comments and
# the way namespaces are declared do not count.
set(asm1 "{urn:schemas-microsoft-com:asm.v1}")
set(asm3 "{urn:schemas-microsoft-com:asm.v3}")
set(compat "{urn:schemas-microsoft-com:compatibility.v1}")
set(expected_manifest
  "0 ${asm1}assembly @manifestVersion=1.0"
  "1 ${asm1}assemblyIdentity @name=ZEMO.${PROGRAM} @processorArchitecture=* @type=win32 @version=${VERSION}.0"
  "1 ${asm1}description '${description}'"
  "1 ${asm3}trustInfo"
  "2 ${asm3}security"
  "3 ${asm3}requestedPrivileges"
  "4 ${asm3}requestedExecutionLevel @level=${execution_level} @uiAccess=false"
  "1 ${compat}compatibility"
  "2 ${compat}application"
  "3 ${compat}supportedOS @Id={e2011457-1546-43c5-a5fe-008deee3d3f0}"
  "3 ${compat}supportedOS @Id={35138b9a-5d96-4fbd-8e2d-a2440225f93a}"
  "3 ${compat}supportedOS @Id={4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"
  "3 ${compat}supportedOS @Id={1f676c76-80e1-4239-95bb-83d0f6d0da78}"
  "3 ${compat}supportedOS @Id={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
)
if(PROGRAM STREQUAL "Updater")
  list(APPEND expected_manifest
  "1 ${asm3}application"
  "2 ${asm3}windowsSettings"
  "3 {http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware 'true'"
  "3 {http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness 'PerMonitorV2'"
  "1 ${asm1}dependency"
  "2 ${asm1}dependentAssembly"
  "3 ${asm1}assemblyIdentity @language=* @name=Microsoft.Windows.Common-Controls @processorArchitecture=* \
@publicKeyToken=6595b64144ccf1df @type=win32 @version=6.0.0.0"
  )
endif()
function(xpath expression out)
  execute_process(COMMAND ${XMLLINT} --xpath "${expression}" ${MANIFEST_OUT} OUTPUT_VARIABLE value ERROR_QUIET)
  string(STRIP "${value}" value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
xpath("count(//*)" element_count)
set(actual_manifest "")
foreach(i RANGE 1 ${element_count})
  set(e "(//*)[${i}]")
  xpath("concat(count(${e}/ancestor::*), ' {', namespace-uri(${e}), '}', local-name(${e}))" line)
  xpath("count(${e}/@*)" attribute_count)
  set(attributes "")
  set(j 0)
  while(j LESS attribute_count)
    math(EXPR j "${j} + 1")
    set(a "${e}/@*[${j}]")
    # An attribute in no namespace shows its name alone.
    xpath("concat(substring(concat('{', namespace-uri(${a}), '}'), 1 + 2 * (namespace-uri(${a}) = '')),\
local-name(${a}), '=', string(${a}))" attribute)
    list(APPEND attributes "@${attribute}")
  endwhile()
  list(SORT attributes)
  foreach(attribute IN LISTS attributes)
    string(APPEND line " ${attribute}")
  endforeach()
  xpath("normalize-space(${e}/text())" text)
  if(NOT text STREQUAL "")
    string(APPEND line " '${text}'")
  endif()
  list(APPEND actual_manifest "${line}")
endforeach()
if(NOT actual_manifest STREQUAL expected_manifest)
  list_differences("${actual_manifest}" "${expected_manifest}" elements differences)
  message(FATAL_ERROR "The manifest in ${IMAGE} is not the expected one, element by element:${differences}")
endif()

# The version resource, read back as Explorer's Details tab reads it: the
# first language and code page of the translation names the block of strings
# to show. A translation that names no block shows no file version and no
# product name. Each node: its length, its value's length, its type (1 for
# text, whose value length counts characters), its UTF-16 key, then its value
# and its children, each on a 4-byte boundary of the resource.
resource_data(16 1 "version (RT_VERSION, VS_VERSION_INFO)" version_at version_size)
file(READ ${IMAGE} version HEX OFFSET ${version_at} LIMIT ${version_size})
function(version_word position out)  # little-endian, at a byte position within the resource
  math(EXPR at "(${position}) * 2")
  string(SUBSTRING "${version}" ${at} 4 bytes)
  string(SUBSTRING "${bytes}" 2 2 high)
  string(SUBSTRING "${bytes}" 0 2 low)
  math(EXPR value "0x${high}${low}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
function(version_text position end out)  # UTF-16 text up to its NUL, ASCII kept, anything else as '?'
  set(text "")
  math(EXPR at "${position}")
  while(at LESS end)
    version_word(${at} code)
    if(code EQUAL 0)
      break()
    elseif(code LESS 128)
      string(ASCII ${code} character)
    else()
      set(character "?")
    endif()
    string(APPEND text "${character}")
    math(EXPR at "${at} + 2")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(version_node position prefix)  # sets prefix_key, _value, _value_end, _children, _end
  version_word(${position} length)
  version_word(${position}+2 value_length)
  version_word(${position}+4 type)
  math(EXPR end "${position} + ${length}")
  version_text(${position}+6 ${end} key)
  string(LENGTH "${key}" key_length)
  math(EXPR value "(${position} + 6 + 2 * (${key_length} + 1) + 3) / 4 * 4")
  if(type EQUAL 1)
    math(EXPR value_end "${value} + 2 * ${value_length}")
  else()
    math(EXPR value_end "${value} + ${value_length}")
  endif()
  math(EXPR children "(${value_end} + 3) / 4 * 4")
  set(${prefix}_key "${key}" PARENT_SCOPE)
  set(${prefix}_value ${value} PARENT_SCOPE)
  set(${prefix}_value_end ${value_end} PARENT_SCOPE)
  set(${prefix}_children ${children} PARENT_SCOPE)
  set(${prefix}_end ${end} PARENT_SCOPE)
endfunction()
function(version_children node out)  # the positions of a node's children
  version_node(${node} parent)
  set(positions "")
  set(at ${parent_children})
  while(at LESS parent_end)
    list(APPEND positions ${at})
    version_word(${at} length)
    if(length EQUAL 0)
      break()
    endif()
    math(EXPR at "(${at} + ${length} + 3) / 4 * 4")
  endwhile()
  set(${out} "${positions}" PARENT_SCOPE)
endfunction()

version_node(0 root)
version_word(${root_value}+2 signature_high)
version_word(${root_value} signature_low)
if(NOT root_key STREQUAL "VS_VERSION_INFO" OR NOT signature_high EQUAL 0xFEEF OR NOT signature_low EQUAL 0x04BD)
  message(FATAL_ERROR "The version resource of ${IMAGE} is not a VS_VERSION_INFO with its fixed part")
endif()
set(translation "")
set(blocks "")
version_children(0 sections)
foreach(section IN LISTS sections)
  version_node(${section} node)
  version_children(${section} entries)
  if(node_key STREQUAL "VarFileInfo")
    foreach(entry IN LISTS entries)
      version_node(${entry} var)
      math(EXPR var_pairs "(${var_value_end} - ${var_value}) / 4")
      if(var_key STREQUAL "Translation" AND var_pairs GREATER 0)
        version_word(${var_value} language)
        version_word(${var_value}+2 code_page)
        math(EXPR translation "${language} * 65536 + ${code_page}" OUTPUT_FORMAT HEXADECIMAL)
      endif()
    endforeach()
  elseif(node_key STREQUAL "StringFileInfo")
    foreach(entry IN LISTS entries)
      version_node(${entry} table)
      list(APPEND blocks "${table_key}")
      set(table_${table_key} ${entry})
    endforeach()
  endif()
endforeach()
if(translation STREQUAL "")
  message(FATAL_ERROR "The version resource of ${IMAGE} has no translation")
endif()
# As text of 8 hexadecimal digits, the form of a block's name; names compare whatever their case.
string(SUBSTRING "${translation}" 2 -1 translation)
string(LENGTH "${translation}" digits)
while(digits LESS 8)
  string(PREPEND translation "0")
  math(EXPR digits "${digits} + 1")
endwhile()
set(shown "")
foreach(block IN LISTS blocks)
  string(TOUPPER "${block}" block_upper)
  string(TOUPPER "${translation}" translation_upper)
  if(block_upper STREQUAL translation_upper)
    set(shown ${block})
  endif()
endforeach()
if(shown STREQUAL "")
  message(FATAL_ERROR "The version resource of ${IMAGE} names language and code page ${translation} in its \
translation, but its strings are in block(s) ${blocks}: Explorer would show none of them")
endif()
# The whole resource, as lines: every field of the fixed part, every
# translation, and every string of every block, in the resource's order. A
# string dropped, added or changed fails as surely as a wrong version.
function(version_dword position out)
  version_word(${position}+2 high)
  version_word(${position} low)
  math(EXPR value "${high} * 65536 + ${low}" OUTPUT_FORMAT HEXADECIMAL)
  set(${out} ${value} PARENT_SCOPE)
endfunction()
set(actual_version "")
foreach(field "signature|0" "structure version|4" "file version, high|8" "file version, low|12"
              "product version, high|16" "product version, low|20" "flags mask|24" "flags|28" "OS|32" "type|36"
              "subtype|40" "date, high|44" "date, low|48")
  string(REPLACE "|" ";" field "${field}")
  list(GET field 0 name)
  list(GET field 1 offset)
  version_dword(${root_value}+${offset} value)
  list(APPEND actual_version "fixed ${name}=${value}")
endforeach()
foreach(section IN LISTS sections)
  version_node(${section} node)
  version_children(${section} entries)
  foreach(entry IN LISTS entries)
    version_node(${entry} item)
    if(node_key STREQUAL "VarFileInfo")
      set(at ${item_value})
      while(at LESS item_value_end)
        version_dword(${at} pair)
        list(APPEND actual_version "${node_key} ${item_key}=${pair}")
        math(EXPR at "${at} + 4")
      endwhile()
    else()
      version_children(${entry} strings)
      foreach(string_node IN LISTS strings)
        version_node(${string_node} string)
        version_text(${string_value} ${string_end} text)
        list(APPEND actual_version "${node_key} ${item_key} ${string_key}=${text}")
      endforeach()
    endif()
  endforeach()
endforeach()
# What the build sets (src/frame/version.rc or src/check/version.rc, the version from the project).
string(REPLACE "." ";" numbers "${VERSION}")
list(GET numbers 0 v_major)
list(GET numbers 1 v_minor)
list(GET numbers 2 v_patch)
math(EXPR version_high "${v_major} * 65536 + ${v_minor}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR version_low "${v_patch} * 65536" OUTPUT_FORMAT HEXADECIMAL)
set(expected_version
  "fixed signature=0xfeef04bd"
  "fixed structure version=0x10000"
  "fixed file version, high=${version_high}"
  "fixed file version, low=${version_low}"
  "fixed product version, high=${version_high}"
  "fixed product version, low=${version_low}"
  "fixed flags mask=0x3f"
  "fixed flags=0x0"
  "fixed OS=0x40004"
  "fixed type=0x1"
  "fixed subtype=0x0"
  "fixed date, high=0x0"
  "fixed date, low=0x0"
  "StringFileInfo 040904E4 ProductName=Updater"
  "StringFileInfo 040904E4 FileDescription=${description}"
  "StringFileInfo 040904E4 FileVersion=${VERSION}.0"
  "StringFileInfo 040904E4 ProductVersion=${VERSION}.0"
  "StringFileInfo 040904E4 OriginalFilename=${PROGRAM}.exe"
  "StringFileInfo 040904E4 InternalName=${PROGRAM}"
  "VarFileInfo Translation=0x4e40409"
)
if(NOT actual_version STREQUAL expected_version)
  list_differences("${actual_version}" "${expected_version}" fields differences)
  message(FATAL_ERROR "The version resource of ${IMAGE} (shown: block ${shown}) is not the one the build sets, \
field by field:${differences}")
endif()

message(STATUS "${IMAGE}: pei-i386, ${subsystem_name} subsystem, imports ${imports}, no link time, manifest (${manifest_size} bytes) as required, version resource whole, ${VERSION}.0 in block ${shown} as its translation names")

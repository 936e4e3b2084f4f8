#pragma once
// The recordsets that the route lister's own geo connection hands out: IGeoConnection::Execute
// on the lister makes a routing recordset (RoutingRecordSet.h) whose route predicates read the
// lister's routes, and opens it on the query text.
//
// A route predicate checks the alternative (0 to 4, else "Value of alternative is invalid."),
// finds the route whose identifying text equals the scanned name exactly (else "Could not find
// the route:" and the name; the scanner upper-cases names, so only upper-case names are found)
// and takes the list from the lister's GetRoute, which builds it when needed (else "Creation of
// Routlist wasn't successfull."). These texts are error info of IRouteLister; the predicate then
// yields nothing and the query fails where it stood. The recordset holds a reference of its
// lister. Threads: as the routing recordset.

namespace rtg {

// Installs the lister recordsets as the factory of every route lister's geo connection.
void InstallListerRecordsets();

} // namespace rtg
